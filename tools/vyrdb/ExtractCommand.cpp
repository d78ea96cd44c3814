// vyrdb extract: one stored file copied out byte for byte, saved atomically,
// with a progress bar on a terminal when it takes a while.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "Bdbenvl.h"
#include "CommandError.h"
#include "Commands.h"
#include "Counted.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "Files.h"
#include "MemoryStream.h"
#include "ProgressBar.h"
#include "RecordKey.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

bool IsStored(TDocFile& document, const std::u16string& name) {
  std::vector<std::u16string> names;
  if (document.ListStoredFiles(names) != 0) {
    throw CommandError("cannot list the stored files: " + StorageFailure(document.GetErrorText()));
  }
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Where the file goes: -o FILE, the stored name inside -o FOLDER, or the
// stored name in the current folder. A stored name that is not a plain file
// name is never used as a path.
fs::path OutputPath(const ExtractOptions& options, const std::u16string& name) {
  fs::path output = platform::ToPath(platform::FromUtf8(options.Output));
  std::error_code ignored;
  if (!options.Output.empty() && !fs::is_directory(output, ignored)) return output;
  if (!platform::IsPlainFileNameHere(name)) {
    throw CommandError("the stored name '" + Printable(name) +
                           "' is not a plain file name; give the file to write with -o FILE",
                       ExitCode::Usage);
  }
  return output / platform::ToPath(name);
}

// An upper bound of the size the read will give: a full chunk for every
// stored record. Only for the progress bar's total.
std::uint64_t StoredFileSizeBound(TDocFile& document, const std::u16string& name) {
  StoredRecords records;
  document.ReadStoredRecords(name, 0, records);
  return std::uint64_t{records.Chunks.size()} * kChunkSize;
}

void ReadWithProgress(TDocFile& document, const std::u16string& name,
                      platform::MemoryStream& stream, const ProgressDisplay& progress) {
  ProgressBar bar(progress, "extract " + Printable(name), StoredFileSizeBound(document, name));
  document.WalkStoredFile(name, 0, [&](std::span<const std::uint8_t> chunk) {
    stream.Write(chunk.data(), chunk.size());
    bar.Update(stream.Size());
  });
  bar.Finish();
}

}  // namespace

void ExtractCommand(const ExtractOptions& options, std::ostream& out,
                    const ProgressDisplay& progress) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  const std::u16string name = platform::ToLowerAscii(platform::FromUtf8(options.Name));
  if (name.size() > kMaxStoredNameLength) {
    throw CommandError("'" + options.Name + "' is longer than " +
                           std::to_string(kMaxStoredNameLength) + " units: no stored name is",
                       ExitCode::Usage);
  }
  const auto opened = OpenDatabase(database, false);
  TDocFile& document = *opened->GetDocFile();
  if (!IsStored(document, name)) {
    throw CommandError(Printable(name) + " is not stored in " +
                       platform::ToUtf8(DatabasePath(database)));
  }
  const fs::path output = OutputPath(options, name);

  platform::MemoryStream stream;
  if (progress.Out != nullptr) {
    ReadWithProgress(document, name, stream, progress);
  } else {
    opened->ReadFile(stream, name, 0);
  }
  if (document.GetStatus() != 0) {
    throw CommandError("cannot read " + Printable(name) + " from " +
                       platform::ToUtf8(DatabasePath(database)) + ": " +
                       StorageFailure(document.GetErrorText()));
  }
  platform::SaveFileAtomically(platform::FromPath(output), stream.Data());
  out << "extracted " << Printable(name) << " (" << Counted(stream.Size(), "byte", "bytes")
      << ") to " << output.string() << '\n';
}
