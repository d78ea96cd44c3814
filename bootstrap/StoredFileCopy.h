// The copy rule both bootstraps apply to each stored program and library: a
// file in the home folder is replaced only by a stored file that reads without
// error and is not empty, only once its bytes are decoded (and, under the
// publisher check, match what was signed), and only when the old file is
// absent or can be deleted; a warm start keeps a file that the extraction
// manifest vouches for, without reading it where stamps allow.
#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Files.h"  // platform::IsPlainFileName: stored names that are not plain are never written

class BootstrapHost;
class DatabaseRead;
class ExtractionManifest;
class StoredFileDecoding;
struct SignatureRecord;
class TDbClass;
namespace platform {
class MemoryStream;
}

// True when the extension (from the last dot, dot included), lower-cased, is
// ".dll": "abc.DLL" counts, "abc.dll.bak" and names without a dot do not.
bool IsLibraryName(std::u16string_view name);

enum class CopyOutcome {
  Written,  // the target now holds the stored file
  Kept,     // the target already held it (manifest and file agree): untouched
  Refused,  // not a plain file name: nothing touched
  InUse,    // the old target could not be deleted: kept as it is
  // Nothing written: the read failed (an old target stays), or nothing is
  // stored under the name (an old target is gone).
  NotReadable,
  // Publisher check only: not listed, or its bytes do not match; nothing
  // written (an old target is gone).
  NotSigned,
};

// Whether a target that the manifest vouches for is kept even when a running
// process uses it. Its bytes are the stored ones, so for most files the answer
// changes nothing and is not asked; Tavra7's loader in use means a loader is
// running, and then the database is passed over as if the deletion failed.
enum class InUseRule { KeepVouched, AskAlways };

// True when the target holds the stored file afterwards.
inline bool HoldsStoredFile(CopyOutcome outcome) {
  return outcome == CopyOutcome::Written || outcome == CopyOutcome::Kept;
}

// The database a copy reads from, and what is known of it.
struct CopySource {
  TDbClass& Database;
  // The attempt it is read in: the stamps its files showed before it opened,
  // and whether what was read may be used (DatabaseRead::Confirm, which may
  // throw DatabaseChanged). Null: no stamps, and anything read is used.
  const DatabaseRead* Read = nullptr;
  // Under the publisher check: the accepted record the bytes must match.
  const SignatureRecord* SignedFiles = nullptr;
};

// The stored files an extraction copies after the one at hand, in order, and
// those of them read ahead, with their decoding started: in the warm design
// the files after one are read and decoded while it is saved, up to
// kReadAheadBytes of records ahead.
struct CopyLookAhead {
  CopyLookAhead();
  ~CopyLookAhead();
  // Forgets what was read ahead and looked at (another database, attempt or end).
  void Clear();

  std::span<const std::u16string> Following;                // set for each copy
  std::deque<std::unique_ptr<StoredFileDecoding>> Pending;  // in the order of Following
  // The last following name the look-ahead looked at: the next look goes on
  // after it, so that no file is looked at twice.
  std::u16string LastLooked;
};

// How many bytes of records the look-ahead reads beyond the file at hand:
// enough to keep every core decoding while a large file is saved, little
// beside the memory that file takes. A file is read whole once begun, so a
// large one may take more.
inline constexpr std::size_t kReadAheadBytes = 2 << 20;

// Copies the stored file `name` of the source database into homeDir + name.
// In the warm design (host.Extraction()) a target that the manifest vouches
// for is kept (with InUseRule::AskAlways only when no running process uses it,
// else InUse): its stamp in the home folder as recorded and settled, or else
// its content hashing as recorded; and on the database's side the state it was
// recorded from trusted, or (under the publisher check) the signed hash it was
// written from still the one signed, or else its stored records hashing as
// recorded. Every other target follows the copy rule, and the manifest learns
// what was written or checked. The host hears of each file kept or written and
// why (BootstrapHost::FileChecked). With a look-ahead, the files following
// (those not likely kept) are read and decoded ahead while this file is
// saved, and a pending decoding of `name` is used: what the host sees, and in
// which order, stays the same. Nothing read is saved unless the source's Read
// confirms it. Raises platform::PlatformError when the target cannot be
// created; DatabaseChanged passes through.
//
// Under the publisher check (source.SignedFiles), the stored file must be
// listed there and its decoded bytes must match the listed size and hash
// before they are written (hashed from the decoded bytes: no second decode).
// The host hears of every refusal (BootstrapHost::Refused).
CopyOutcome CopyStoredFileOut(BootstrapHost& host, const CopySource& source,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir, ExtractionManifest& manifest,
                              InUseRule rule = InUseRule::KeepVouched,
                              CopyLookAhead* lookAhead = nullptr);
