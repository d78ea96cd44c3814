#include "StoredFileCopy.h"

#include <string>

#include "BootstrapHost.h"
#include "ContentHash.h"
#include "Dbclass.h"
#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "Text.h"

bool IsLibraryName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && platform::ToLowerAscii(name.substr(dot)) == u".dll";
}

namespace {

// The copy rule proper: the target is replaced only when it is absent or can
// be deleted, and only by a stored file that reads without error and is not
// empty; read fills the emptied buffer and returns its status.
template <class Read>
CopyOutcome ReplaceTarget(BootstrapHost& host, const std::u16string& target,
                          platform::MemoryStream& buffer, Read&& read) {
  if (host.FileExists(target) && !host.RemoveFile(target)) return CopyOutcome::InUse;
  buffer.Clear();
  if (read() != 0 || buffer.Size() == 0) return CopyOutcome::NotReadable;
  host.SaveFile(target, buffer);
  return CopyOutcome::Written;
}

}  // namespace

CopyOutcome CopyStoredFileOut(BootstrapHost& host, TDbClass& database,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir, ExtractionManifest& manifest,
                              InUseRule rule) {
  if (!platform::IsPlainFileName(name)) return CopyOutcome::Refused;
  std::u16string target(homeDir);
  target += name;
  if (host.Extraction() == ExtractionDesign::Full) {
    const CopyOutcome outcome = ReplaceTarget(host, target, buffer, [&] {
      return database.ReadFile(buffer, name, 0, ChunkDecoding::Sequential);
    });
    buffer.Clear();
    return outcome;
  }

  StoredRecords records;
  database.ReadRecords(name, 0, records);
  const ContentHash recordsHash = HashRecords(records.Chunks);
  if (host.FileExists(target) && manifest.Vouches(name, recordsHash, target)) {
    if (rule == InUseRule::AskAlways && host.IsFileInUse(target)) return CopyOutcome::InUse;
    host.FileKept(target);
    return CopyOutcome::Kept;
  }
  manifest.Forget(name);
  const CopyOutcome outcome =
      ReplaceTarget(host, target, buffer, [&] { return database.ReadFile(buffer, records); });
  if (outcome == CopyOutcome::Written) {
    manifest.Record(name, {recordsHash, buffer.Size(), HashBytes(buffer.Data())});
  }
  buffer.Clear();
  return outcome;
}
