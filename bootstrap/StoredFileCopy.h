// The copy rule both bootstraps apply to each stored program and library: a
// file in the home folder is replaced only when it is absent or can be deleted
// first, and only by a stored file that reads without error and is not empty.
#pragma once

#include <memory>
#include <string_view>

#include "Files.h"  // platform::IsPlainFileName: stored names that are not plain are never written

class BootstrapHost;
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
  Written,      // the target now holds the stored file
  Kept,         // the target already held it (manifest and file agree): untouched
  Refused,      // not a plain file name: nothing touched
  InUse,        // the old target could not be deleted: kept as it is
  NotReadable,  // read failed or empty: nothing written (an old target is gone)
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

// The stored file an extraction copies next, and its decoding once started:
// in the warm design it is decoded while the file before it is saved.
struct CopyLookAhead {
  CopyLookAhead();
  ~CopyLookAhead();
  std::u16string_view Next;  // empty when no file follows
  std::unique_ptr<StoredFileDecoding> Pending;
};

// Copies the stored file `name` of the open database into homeDir + name,
// using buffer as the transfer buffer. In the warm design (host.Extraction())
// a target that the manifest vouches for, built from stored records that hash
// the same, is kept (with InUseRule::AskAlways only when no running process
// uses it, else InUse); every other target follows the copy rule, and the
// manifest learns what was written. With a look-ahead, the decoding of
// lookAhead->Next (unless its records are ones the manifest knows) runs while
// this file is saved, and a pending decoding of `name` is used: what the host
// sees, and in which order, stays the same. Raises platform::PlatformError
// when the target cannot be created.
//
// With signedFiles (the publisher check is on), the stored file must be listed
// there and its decoded bytes must match the listed size and hash before they
// are written (hashed from the decoded bytes: no second decode); a target is
// kept only when the manifest entry was written from bytes that matched the
// same signed hash. The host hears of every refusal (BootstrapHost::Refused).
CopyOutcome CopyStoredFileOut(BootstrapHost& host, TDbClass& database,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir, ExtractionManifest& manifest,
                              InUseRule rule = InUseRule::KeepVouched,
                              CopyLookAhead* lookAhead = nullptr,
                              const SignatureRecord* signedFiles = nullptr);
