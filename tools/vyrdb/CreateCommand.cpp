// vyrdb create: the three files of an installed database with a descriptor
// record of the given group, in a folder made when missing. An existing set is
// replaced only with --force; the new set is written in full beside it and
// renamed into place (DatabaseUpdate).
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseName.h"
#include "DatabaseUpdate.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kExtensions[] = {u".dbo", u".dbt", u".dbi"};

fs::path FileOf(const DatabaseName& database, const char16_t* ext) {
  return platform::ToPath(database.Folder + database.Name + ext);
}

// Refuses a set that exists unless it may be replaced, and one that a folder
// stands in for.
void CheckExisting(const DatabaseName& database, bool force) {
  if (!AnyDatabaseFileExists(database)) return;
  if (!force) {
    throw CommandError(platform::ToUtf8(DatabasePath(database)) +
                       " exists already (one of its .dbo, .dbt, .dbi files); --force replaces it");
  }
  for (const char16_t* ext : kExtensions) {
    std::error_code ignored;
    if (fs::is_directory(FileOf(database, ext), ignored)) {
      throw CommandError("cannot replace " + FileOf(database, ext).string() + ": it is a folder");
    }
  }
}

// Makes the folder with its missing parents; the folders made, deepest
// first, so that a create that fails can take them away again.
std::vector<fs::path> MakeMissingFolders(const DatabaseName& database) {
  std::vector<fs::path> made;
  if (database.Folder.empty()) return made;
  const fs::path folder = platform::ToPath(database.Folder).parent_path();  // no separator
  std::error_code error;
  for (fs::path missing = folder;
       !missing.empty() && !fs::exists(fs::symlink_status(missing, error));
       missing = missing.parent_path()) {
    made.push_back(missing);
  }
  if (made.empty()) return made;
  fs::create_directories(folder, error);
  if (error) {
    throw CannotDo("cannot create the folder " + folder.string() + ": " + error.message(),
                   error.message());
  }
  return made;
}

// Takes away the folders a failed create made, with the lock file it left in
// the deepest.
void RemoveFolders(const DatabaseName& database, const std::vector<fs::path>& folders) {
  if (folders.empty()) return;
  std::error_code ignored;
  fs::remove(platform::ToPath(LockFilePath(database)), ignored);
  for (const fs::path& folder : folders) fs::remove(folder, ignored);
}

}  // namespace

void CreateCommand(const CreateOptions& options, std::ostream& out, std::ostream* notices) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  CheckExisting(database, options.Force);
  const std::vector<fs::path> made = MakeMissingFolders(database);
  try {
    DatabaseUpdate update(database, !options.NoWait, notices);
    CheckExisting(database, options.Force);  // again: another writer may have been first
    update.WriteNewSet(options.Group);
    update.Commit(options.Force);
  } catch (const CommandError&) {
    RemoveFolders(database, made);
    throw;
  }
  if (!made.empty()) out << "created the folder " << made.front().string() << '\n';
  out << "created " << platform::ToUtf8(DatabasePath(database)) << " (group " << options.Group
      << ")\n";
}
