#include "StoredFileCopy.h"

#include <future>
#include <string>
#include <system_error>

#include "BootstrapHost.h"
#include "ContentHash.h"
#include "Dbclass.h"
#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "SignatureRecord.h"
#include "StoredFileDecoding.h"
#include "Text.h"

bool IsLibraryName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && platform::ToLowerAscii(name.substr(dot)) == u".dll";
}

CopyLookAhead::CopyLookAhead() = default;
CopyLookAhead::~CopyLookAhead() = default;

namespace {

// The copy rule proper: the target is replaced only when it is absent or can
// be deleted, and only by a stored file that reads without error and is not
// empty; read fills bytes and returns its status; beforeSave runs just before
// the save and may refuse it: false writes nothing (NotSigned).
template <class Read, class BeforeSave>
CopyOutcome ReplaceTarget(BootstrapHost& host, const std::u16string& target,
                          const platform::MemoryStream& bytes, Read&& read,
                          BeforeSave&& beforeSave) {
  if (host.FileExists(target) && !host.RemoveFile(target)) return CopyOutcome::InUse;
  if (read() != 0 || bytes.Size() == 0) return CopyOutcome::NotReadable;
  if (!beforeSave()) return CopyOutcome::NotSigned;
  host.SaveFile(target, bytes);
  return CopyOutcome::Written;
}

// Under the publisher check, whether the decoding of the stored file is to take
// its digest: when the record lists it.
bool DigestWanted(const SignatureRecord* signedFiles, std::u16string_view name) {
  return signedFiles != nullptr && signedFiles->Find(name) != nullptr;
}

// The records of name, from the look-ahead when it holds them.
std::unique_ptr<StoredFileDecoding> TakeOrRead(TDbClass& database, std::u16string_view name,
                                               CopyLookAhead* lookAhead,
                                               const SignatureRecord* signedFiles) {
  if (lookAhead && lookAhead->Pending) {
    std::unique_ptr<StoredFileDecoding> pending = std::move(lookAhead->Pending);
    if (pending->Name() == name) return pending;
  }
  return std::make_unique<StoredFileDecoding>(database, name, DigestWanted(signedFiles, name));
}

// Reads the next file's records and starts decoding them, unless the manifest
// knows those records: such a file is usually kept, and decoded only when not.
void DecodeNextAhead(TDbClass& database, const ExtractionManifest& manifest,
                     CopyLookAhead* lookAhead, const SignatureRecord* signedFiles) {
  if (!lookAhead || lookAhead->Next.empty() || !platform::IsPlainFileNameHere(lookAhead->Next)) {
    return;
  }
  auto next = std::make_unique<StoredFileDecoding>(database, lookAhead->Next,
                                                   DigestWanted(signedFiles, lookAhead->Next));
  if (!manifest.Knows(next->Name(), next->RecordsHash())) next->StartAhead();
  lookAhead->Pending = std::move(next);
}

// The hash of the file in the home folder at the size the manifest recorded
// for it (HashFileOfSize), taken on another thread while the caller reads the
// stored records; nothing to hash without an entry. Get waits for it, and the
// object does not end before the file is closed again.
class HomeFileHash {
 public:
  HomeFileHash(const ExtractionManifest& manifest, std::u16string_view name,
               const std::u16string& target)
      : Target(target), Size(manifest.RecordedSize(name)) {
    if (!Size) return;
    try {
      Pending = std::async(std::launch::async,
                           [file = Target, size = *Size] { return HashFileOfSize(file, size); });
    } catch (const std::system_error&) {
      // No thread to be had: Get hashes the file itself.
    }
  }

  std::optional<ContentHash> Get() {
    if (Pending.valid()) return Pending.get();
    return Size ? HashFileOfSize(Target, *Size) : std::nullopt;
  }

 private:
  std::u16string Target;
  std::optional<std::uint64_t> Size;
  std::future<std::optional<ContentHash>> Pending;
};

// Under the publisher check, whether bytes of this size are those signed;
// their digest is asked for only when the size matches.
template <class TakeDigest>
bool MatchesSigned(const SignedFile* signedFile, std::size_t size, TakeDigest&& digest) {
  return signedFile == nullptr || (size == signedFile->Size && digest() == signedFile->Hash);
}

}  // namespace

CopyOutcome CopyStoredFileOut(BootstrapHost& host, TDbClass& database,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir, ExtractionManifest& manifest,
                              InUseRule rule, CopyLookAhead* lookAhead,
                              const SignatureRecord* signedFiles) {
  if (!platform::IsPlainFileNameHere(name)) return CopyOutcome::Refused;
  std::u16string target(homeDir);
  target += name;
  const SignedFile* signedFile = signedFiles ? signedFiles->Find(name) : nullptr;
  if (signedFiles != nullptr && signedFile == nullptr) {
    // Not vouched for: an older copy goes, nothing replaces it.
    host.Refused(name, u"not signed");
    if (host.FileExists(target) && !host.RemoveFile(target)) return CopyOutcome::InUse;
    return CopyOutcome::NotSigned;
  }
  const auto accept = [&](std::size_t size, auto&& digest) {
    if (MatchesSigned(signedFile, size, digest)) return true;
    host.Refused(name, u"changed since it was signed");
    return false;
  };
  if (host.Extraction() == ExtractionDesign::Full) {
    const CopyOutcome outcome = ReplaceTarget(
        host, target, buffer,
        [&] {
          buffer.Clear();
          return database.ReadFile(buffer, name, 0, ChunkDecoding::Sequential);
        },
        [&] { return accept(buffer.Size(), [&] { return DigestOf(buffer.Data()); }); });
    buffer.Clear();
    return outcome;
  }

  HomeFileHash homeFile(manifest, name, target);
  const std::unique_ptr<StoredFileDecoding> file =
      TakeOrRead(database, name, lookAhead, signedFiles);
  // Taken before the file may be deleted: until then this process holds it open.
  const std::optional<ContentHash> found = homeFile.Get();
  const Digest* signedHash = signedFile ? &signedFile->Hash : nullptr;
  if (host.FileExists(target) && manifest.Vouches(name, file->RecordsHash(), found, signedHash)) {
    if (rule == InUseRule::AskAlways && host.IsFileInUse(target)) return CopyOutcome::InUse;
    host.FileKept(target);
    return CopyOutcome::Kept;
  }
  manifest.Forget(name);
  const CopyOutcome outcome = ReplaceTarget(
      host, target, file->Bytes(), [&] { return file->Finish(database); },
      [&] {
        // The next file decodes while this one is checked and saved.
        DecodeNextAhead(database, manifest, lookAhead, signedFiles);
        return accept(file->Bytes().Size(), [&] { return file->BytesDigest(); });
      });
  if (outcome == CopyOutcome::Written) {
    manifest.Record(name,
                    {file->RecordsHash(), file->Bytes().Size(), HashBytes(file->Bytes().Data()),
                     signedHash ? std::optional<Digest>(*signedHash) : std::nullopt});
  }
  return outcome;
}
