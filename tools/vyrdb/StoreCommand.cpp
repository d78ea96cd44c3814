// vyrdb store: files stored under their lower-cased names, each replacing an
// older version of that name whole. Every name and every file is checked and
// read before the database is touched; then all of them go into a copy of the
// document file that replaces it in one step (DatabaseUpdate). Compressing
// takes a while for large files: a progress bar shows it on a terminal.
#include <optional>
#include <ostream>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "Counted.h"
#include "DatabaseAccess.h"
#include "DatabaseUpdate.h"
#include "Dbclass.h"
#include "Files.h"
#include "RecordKey.h"
#include "StorageWriter.h"
#include "Text.h"

namespace {

struct FileToStore {
  std::u16string StoredName;
  std::vector<std::uint8_t> Bytes;
};

std::u16string StoredNameFor(const StoreOptions& options, const std::string& file) {
  const std::u16string given =
      options.As.empty() ? platform::FromPath(platform::ToPath(platform::FromUtf8(file)).filename())
                         : platform::FromUtf8(options.As);
  const std::u16string name = platform::ToLowerAscii(given);
  if (name.size() > kMaxStoredNameLength) {
    throw CommandError("stored name '" + platform::ToUtf8(name) + "' is longer than " +
                           std::to_string(kMaxStoredNameLength) + " units",
                       ExitCode::Usage);
  }
  if (!platform::IsPlainFileName(name)) {
    throw CommandError("stored name '" + platform::ToUtf8(name) + "' is not a plain file name",
                       ExitCode::Usage);
  }
  return name;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& file) {
  std::string reason;
  std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(platform::FromUtf8(file), &reason);
  if (!bytes) throw CannotDo("cannot read " + file + ": " + reason, reason);
  return std::move(*bytes);
}

std::uint64_t ChunkCount(std::uint64_t size) {
  return size == 0 ? 1 : (size + kChunkSize - 1) / kChunkSize;
}

}  // namespace

void StoreCommand(const StoreOptions& options, std::ostream& out, std::ostream* notices,
                  const ProgressDisplay& progress) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  if (!options.As.empty() && options.Files.size() != 1) {
    throw CommandError(
        "--as names a single file, but " + std::to_string(options.Files.size()) + " were given",
        ExitCode::Usage);
  }
  std::vector<FileToStore> files;
  for (const std::string& file : options.Files) {
    files.push_back({StoredNameFor(options, file), ReadWholeFile(file)});
  }

  OpenDatabase(database, false);  // the set opens, as the programs open it, before it is locked
  DatabaseUpdate update(database, !options.NoWait, notices);
  TDocFile& document = update.CopyDocumentFile();
  std::uint64_t total = 0;
  for (const FileToStore& file : files) total += file.Bytes.size();
  ProgressBar bar(progress, "store", total);
  std::uint64_t before = 0;  // the bytes of the files stored before this one
  for (const FileToStore& file : files) {
    const std::string name = platform::ToUtf8(file.StoredName);
    const auto stored = [&](std::size_t bytes) { bar.Update(before + bytes, name); };
    if (StoreFile(document, file.StoredName, file.Bytes, 0, stored) != 0) {
      const std::string reason = StorageFailure(document.GetErrorText());
      throw CannotDo("cannot store " + name + " in " + platform::ToUtf8(DatabasePath(database)) +
                         ": " + reason,
                     reason);
    }
    before += file.Bytes.size();
  }
  bar.Finish();
  update.Commit(true);
  for (const FileToStore& file : files) {
    out << "stored " << platform::ToUtf8(file.StoredName) << " ("
        << Counted(file.Bytes.size(), "byte", "bytes") << ", "
        << Counted(ChunkCount(file.Bytes.size()), "chunk", "chunks") << ")\n";
  }
}
