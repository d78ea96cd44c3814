#include "StoredFileCopy.h"

#include <algorithm>
#include <future>
#include <string>

#include "BootstrapHost.h"
#include "ContentHash.h"
#include "DatabaseRead.h"
#include "Dbclass.h"
#include "ExtractionManifest.h"
#include "FileStamp.h"
#include "MemoryStream.h"
#include "PlatformError.h"
#include "RunBeside.h"
#include "SignatureRecord.h"
#include "StoredFileDecoding.h"
#include "Text.h"

bool IsLibraryName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && platform::ToLowerAscii(name.substr(dot)) == u".dll";
}

CopyLookAhead::CopyLookAhead() = default;
CopyLookAhead::~CopyLookAhead() = default;

void CopyLookAhead::Clear() {
  Pending.clear();
  LastLooked.clear();
}

namespace {

// Why a file was written when the manifest had no entry for it.
constexpr std::u16string_view kNotExtractedBefore = u"not extracted before";
// Whether what was read from the source may be used (see DatabaseRead::Confirm).
bool Confirmed(const CopySource& source, bool readFailed) {
  return source.Read == nullptr || source.Read->Confirm(readFailed);
}
bool Confirmed(const CopySource& source, bool readFailed, const StoredFileDecoding& file) {
  return source.Read == nullptr || source.Read->Confirm(readFailed, file.ReadUnchanged());
}

// The copy rule proper, the new bytes decoded first: read fills bytes and
// returns its status; confirm tells from whether it failed whether they may
// be used (Confirmed); accept runs once they are read and may refuse them
// (NotSigned). An old target that no process uses is replaced in one step (the
// save renames the new file over it), so that another start never finds it
// missing; it is deleted when nothing is stored under the name or the bytes
// were refused. A read that failed leaves it, and so do bytes read across a
// change of the database.
template <class Read, class Confirm, class Accept>
CopyOutcome ReplaceTarget(BootstrapHost& host, const std::u16string& target,
                          const platform::MemoryStream& bytes, Read&& read, Confirm&& confirm,
                          Accept&& accept) {
  const auto removeOld = [&] { return !host.FileExists(target) || host.RemoveFile(target); };
  const std::int32_t status = read();
  if (!confirm(status != 0) || status != 0) return CopyOutcome::NotReadable;
  if (bytes.Size() == 0) return removeOld() ? CopyOutcome::NotReadable : CopyOutcome::InUse;
  if (!accept()) return removeOld() ? CopyOutcome::NotSigned : CopyOutcome::InUse;
  const auto inUse = [&] { return host.FileExists(target) && host.IsFileInUse(target); };
  if (inUse()) return CopyOutcome::InUse;
  try {
    host.SaveFile(target, bytes);
  } catch (const platform::PlatformError&) {
    // Taken into use meanwhile (Windows does not replace a running program).
    if (inUse()) return CopyOutcome::InUse;
    throw;
  }
  return CopyOutcome::Written;
}

// Under the publisher check, whether decoded bytes are those signed: the whole
// stored file, of the signed size; their digest is asked for only then.
template <class TakeDigest>
bool MatchesSigned(const SignedFile* signedFile, bool whole, std::size_t size,
                   TakeDigest&& digest) {
  return signedFile == nullptr ||
         (whole && size == signedFile->Size && digest() == signedFile->Hash);
}

// Reads the records of the stored file. Under the publisher check (signedFile
// given) the decoding takes their digest, and no more records are read than
// the signed size takes, so a planted file of any length costs no more memory
// than the signed one.
std::unique_ptr<StoredFileDecoding> ReadRecordsOf(const CopySource& source,
                                                  std::u16string_view name,
                                                  const SignedFile* signedFile,
                                                  DecodingStart start) {
  return std::make_unique<StoredFileDecoding>(
      source.Database, name, signedFile != nullptr,
      signedFile ? std::optional(ChunksOfFile(signedFile->Size)) : std::nullopt, start);
}

// The hash of the file in the home folder at the size the manifest recorded
// for it (HashFileOfSize), taken on another thread while the caller reads the
// stored records; nothing to hash without a size. Get waits for it, and the
// object does not end before the file is closed again.
class HomeFileHash {
 public:
  HomeFileHash(std::optional<std::uint64_t> size, const std::u16string& target) {
    if (size) {
      Pending = platform::RunBeside(
          [file = target, bytes = *size] { return HashFileOfSize(file, bytes); });
    }
  }

  std::optional<ContentHash> Get() { return Pending.valid() ? Pending.get() : std::nullopt; }

 private:
  std::future<std::optional<ContentHash>> Pending;
};

// What the manifest and the stamps tell of one file before anything is read:
// whether its home-folder side and its database side hold without a check of
// their content, and why not.
struct StampedView {
  const ExtractedFile* Entry = nullptr;
  bool Exists = false;
  std::int64_t Moment = 0;  // taken just before HomeStamp
  std::optional<platform::FileStamp> HomeStamp;
  bool HomeByStamp = false;
  bool SourceWithoutRead = false;  // its state trusted, or its signed hash unchanged
  std::u16string_view HomeWhy;
  std::u16string_view SourceWhy;

  bool KeptWithoutReading() const { return Entry && Exists && HomeByStamp && SourceWithoutRead; }
  // A file written whatever its records hold is decoded while they are read;
  // one that may be kept after its records are compared is not decoded yet.
  DecodingStart WhenToDecode() const {
    return Entry && Exists ? DecodingStart::WhenAsked : DecodingStart::WhileReading;
  }
};

StampedView LookAt(BootstrapHost& host, const CopySource& source, const SignedFile* signedFile,
                   std::u16string_view name, const std::u16string& target,
                   const ExtractionManifest& manifest) {
  StampedView view;
  view.Entry = manifest.Find(name);
  if (view.Entry == nullptr) return view;
  const ExtractedFile& entry = *view.Entry;
  view.Exists = host.FileExists(target);
  if (!view.Exists) {
    view.HomeWhy = u"missing from the home folder";
  } else {
    view.Moment = platform::StampClockNow();
    view.HomeStamp = platform::StampOfFile(target);
    view.HomeByStamp = manifest.HomeFileUnchanged(name, view.HomeStamp);
    view.HomeWhy = view.HomeByStamp                 ? u""
                   : !entry.Home || !view.HomeStamp ? u"home file without a stamp"
                   : *view.HomeStamp != *entry.Home ? u"home file stamp changed"
                                                    : u"home file stamp too recent";
  }
  if (signedFile != nullptr) {
    view.SourceWithoutRead = entry.Signed == signedFile->Hash;
    view.SourceWhy = view.SourceWithoutRead ? u"" : u"signed hash changed";
  } else {
    view.SourceWhy = source.Read ? manifest.WhyNotTrusted(entry, source.Read->Before())
                                 : u"database without a stamp";
    view.SourceWithoutRead = view.SourceWhy.empty();
  }
  return view;
}

// The records of name at its turn, from the look-ahead when it holds them.
// Whether the database still shows its stamp from before the open is asked
// from now on, beside the decoding: the answer (see Confirmed) vouches for
// records read before it, and the question, on a share a round trip behind
// the reads in flight, would otherwise hold up the decoders.
std::unique_ptr<StoredFileDecoding> TakeOrRead(const CopySource& source, std::u16string_view name,
                                               const SignedFile* signedFile,
                                               CopyLookAhead* lookAhead, DecodingStart start) {
  std::unique_ptr<StoredFileDecoding> file;
  if (lookAhead && !lookAhead->Pending.empty() && lookAhead->Pending.front()->Name() == name) {
    file = std::move(lookAhead->Pending.front());
    lookAhead->Pending.pop_front();
  } else {
    file = ReadRecordsOf(source, name, signedFile, start);
  }
  if (source.Read) file->AskWhetherUnchanged(*source.Read);
  return file;
}

// Drops the decodings read ahead for files whose turn has passed without them
// (kept after all, or refused): those before name and its followers.
void DropPassed(std::u16string_view name, CopyLookAhead* lookAhead) {
  if (!lookAhead) return;
  const auto due = [&](std::u16string_view pending) {
    return pending == name || std::find(lookAhead->Following.begin(), lookAhead->Following.end(),
                                        pending) != lookAhead->Following.end();
  };
  while (!lookAhead->Pending.empty() && !due(lookAhead->Pending.front()->Name())) {
    lookAhead->Pending.pop_front();
  }
}

// Reads the following files' records, up to kReadAheadBytes of records ahead
// with those read ahead already, and starts decoding them, unless a file is
// likely kept: without a read when its stamps hold (passed over), else when
// the manifest knows those records (it is decoded only when the check of its
// content fails). Goes on after the last name an earlier call looked at.
void DecodeFollowingAhead(BootstrapHost& host, const CopySource& source,
                          std::u16string_view homeDir, const ExtractionManifest& manifest,
                          CopyLookAhead* lookAhead) {
  if (!lookAhead) return;
  std::size_t ahead = 0;
  for (const std::unique_ptr<StoredFileDecoding>& pending : lookAhead->Pending) {
    ahead += pending->RecordBytes();
  }
  const std::span<const std::u16string> following = lookAhead->Following;
  auto name = std::find(following.begin(), following.end(), lookAhead->LastLooked);
  name = name == following.end() ? following.begin() : std::next(name);
  for (; name != following.end() && ahead < kReadAheadBytes; ++name) {
    lookAhead->LastLooked = *name;
    if (!platform::IsPlainFileNameHere(*name)) continue;
    const SignedFile* signedFile = source.SignedFiles ? source.SignedFiles->Find(*name) : nullptr;
    if (source.SignedFiles != nullptr && signedFile == nullptr) continue;
    const std::u16string target = std::u16string(homeDir) + *name;
    const StampedView view = LookAt(host, source, signedFile, *name, target, manifest);
    if (view.KeptWithoutReading()) continue;
    std::unique_ptr<StoredFileDecoding> next =
        ReadRecordsOf(source, *name, signedFile, view.WhenToDecode());
    if (!view.Entry || view.Entry->Records != next->RecordsHash()) next->StartAhead();
    ahead += next->RecordBytes();
    lookAhead->Pending.push_back(std::move(next));
  }
}

// Notes in the entry that its records were read in the source's state, which
// the manifest then keeps; nothing without stamps.
void NoteReadIn(ExtractionManifest& manifest, const CopySource& source, ExtractedFile& file) {
  if (source.Read == nullptr) return;
  file.Database = ExtractionManifest::StateOf(source.Read->Before());
  file.DatabaseRecorded = source.Read->Moment();
  manifest.RecordDatabase(source.Read->Before());
}

// Records in the manifest what the home folder now holds under name.
void RecordWritten(ExtractionManifest& manifest, const CopySource& source, std::u16string_view name,
                   const std::u16string& target, ExtractedFile file) {
  NoteReadIn(manifest, source, file);
  file.HomeRecorded = platform::StampClockNow();
  file.Home = platform::StampOfFile(target);
  manifest.Record(name, file);
}

CopyOutcome KeepVouched(BootstrapHost& host, const std::u16string& target, InUseRule rule,
                        FileFinding finding, std::u16string_view why) {
  if (rule == InUseRule::AskAlways && host.IsFileInUse(target)) return CopyOutcome::InUse;
  host.FileChecked(target, finding, why);
  return CopyOutcome::Kept;
}

}  // namespace

CopyOutcome CopyStoredFileOut(BootstrapHost& host, const CopySource& source,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir, ExtractionManifest& manifest,
                              InUseRule rule, CopyLookAhead* lookAhead) {
  DropPassed(name, lookAhead);
  if (!platform::IsPlainFileNameHere(name)) return CopyOutcome::Refused;
  std::u16string target(homeDir);
  target += name;
  const SignedFile* signedFile = source.SignedFiles ? source.SignedFiles->Find(name) : nullptr;
  if (source.SignedFiles != nullptr && signedFile == nullptr) {
    // Not vouched for: an older copy goes, nothing replaces it.
    host.Refused(name, u"not signed");
    if (host.FileExists(target) && !host.RemoveFile(target)) return CopyOutcome::InUse;
    return CopyOutcome::NotSigned;
  }
  const auto accept = [&](bool whole, std::size_t size, auto&& digest) {
    if (MatchesSigned(signedFile, whole, size, digest)) return true;
    host.Refused(name, u"changed since it was signed");
    return false;
  };
  const auto written = [&](CopyOutcome outcome, std::u16string_view why) {
    if (outcome == CopyOutcome::Written) host.FileChecked(target, FileFinding::Written, why);
    return outcome;
  };
  if (host.Extraction() == ExtractionDesign::Full) {
    const CopyOutcome outcome = ReplaceTarget(
        host, target, buffer,
        [&] {
          buffer.Clear();
          return source.Database.ReadFile(buffer, name, 0, ChunkDecoding::Sequential);
        },
        [&](bool failed) { return Confirmed(source, failed); },
        [&] { return accept(true, buffer.Size(), [&] { return DigestOf(buffer.Data()); }); });
    buffer.Clear();
    return written(outcome, u"full extraction");
  }

  const StampedView view = LookAt(host, source, signedFile, name, target, manifest);
  if (view.KeptWithoutReading()) {
    return KeepVouched(host, target, rule, FileFinding::KeptByStamps, u"");
  }
  // The home file's content is hashed beside the read of the stored records.
  HomeFileHash homeHash(
      view.Exists && !view.HomeByStamp ? std::optional(view.Entry->Size) : std::nullopt, target);
  std::unique_ptr<StoredFileDecoding> file;
  if (!view.SourceWithoutRead) {
    file = TakeOrRead(source, name, signedFile, lookAhead, view.WhenToDecode());
  }
  // Taken before the file may be deleted: until then this process holds it open.
  const std::optional<ContentHash> found = homeHash.Get();
  const bool homeHolds = view.Exists && (view.HomeByStamp || found == view.Entry->Content);
  // Under the publisher check only the signed hash vouches for the stored side.
  const bool kept = homeHolds && (view.SourceWithoutRead ||
                                  (!signedFile && file->RecordsHash() == view.Entry->Records));
  if (kept) {
    const CopyOutcome outcome = KeepVouched(host, target, rule, FileFinding::KeptAfterContentCheck,
                                            view.HomeByStamp ? view.SourceWhy : view.HomeWhy);
    // What was checked holds as of now: the next start trusts its stamps.
    ExtractedFile checked = *view.Entry;
    if (file && source.Read && file->ReadUnchanged()) NoteReadIn(manifest, source, checked);
    if (!view.HomeByStamp) {
      checked.Home = view.HomeStamp;
      checked.HomeRecorded = view.Moment;
    }
    if (checked != *view.Entry) manifest.Record(name, checked);
    return outcome;
  }
  const std::u16string_view why = !view.Entry    ? kNotExtractedBefore
                                  : !view.Exists ? u"missing from the home folder"
                                  : !homeHolds   ? u"home file changed"
                                  : signedFile   ? u"signed hash changed"
                                                 : u"stored file changed";
  manifest.Forget(name);
  if (!file) file = TakeOrRead(source, name, signedFile, lookAhead, DecodingStart::WhileReading);
  const CopyOutcome outcome = ReplaceTarget(
      host, target, file->Bytes(), [&] { return file->Finish(source.Database); },
      [&](bool failed) { return Confirmed(source, failed, *file); },
      [&] {
        // The files after it decode while this one is checked and saved.
        DecodeFollowingAhead(host, source, homeDir, manifest, lookAhead);
        return accept(file->Whole(), file->Bytes().Size(), [&] { return file->BytesDigest(); });
      });
  if (outcome == CopyOutcome::Written) {
    RecordWritten(manifest, source, name, target,
                  {file->RecordsHash(), file->Bytes().Size(), HashBytes(file->Bytes().Data()),
                   signedFile ? std::optional<Digest>(signedFile->Hash) : std::nullopt});
  }
  return written(outcome, why);
}
