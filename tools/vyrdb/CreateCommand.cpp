// vyrdb create: the three files of an installed database with a descriptor
// record of the given group, in a folder made when missing. An existing set is
// replaced only with --force, and then only once the new set has been made in
// full beside it.
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "DatabaseName.h"
#include "StorageWriter.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kExtensions[] = {u".dbo", u".dbt", u".dbi"};

fs::path FileOf(const DatabaseName& database, const std::u16string& name, const char16_t* ext) {
  return platform::ToPath(database.Folder + name + ext);
}

bool AnyFileExists(const DatabaseName& database) {
  for (const char16_t* ext : kExtensions) {
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(FileOf(database, database.Name, ext), ignored))) return true;
  }
  return false;
}

void Create(const DatabaseName& database, const std::u16string& name, std::int32_t group) {
  std::u16string errorText;
  if (CreateInstalledDatabase(database.Folder, name, group, errorText) != 0) {
    throw CommandError("cannot create " + platform::ToUtf8(DatabasePath(database)) + ": " +
                       OneLine(errorText));
  }
}

// Makes the new set under a temporary name in the same folder, then renames
// its files over the old ones, so a failure leaves the old set as it was.
void Replace(const DatabaseName& database, std::int32_t group) {
  for (const char16_t* ext : kExtensions) {
    std::error_code ignored;
    if (fs::is_directory(FileOf(database, database.Name, ext), ignored)) {
      throw CommandError("cannot replace " + FileOf(database, database.Name, ext).string() +
                         ": it is a folder");
    }
  }
  const std::u16string temporaryName =
      u"." + database.Name + u".vyrdb-new-" + platform::FromUtf8(std::to_string(getpid()));
  Create(database, temporaryName, group);
  for (const char16_t* ext : kExtensions) {
    std::error_code error;
    fs::rename(FileOf(database, temporaryName, ext), FileOf(database, database.Name, ext), error);
    if (error) {
      for (const char16_t* made : kExtensions) {
        std::error_code ignored;
        fs::remove(FileOf(database, temporaryName, made), ignored);
      }
      throw CommandError("cannot replace " + FileOf(database, database.Name, ext).string() + ": " +
                         error.message());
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
    throw CommandError("cannot create the folder " + folder.string() + ": " + error.message());
  }
  return made;
}

void RemoveFolders(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code ignored;
    fs::remove(folder, ignored);
  }
}

}  // namespace

void CreateCommand(const CreateOptions& options, std::ostream& out) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  if (!AnyFileExists(database)) {
    const std::vector<fs::path> made = MakeMissingFolders(database);
    try {
      Create(database, database.Name, options.Group);
    } catch (const CommandError&) {
      RemoveFolders(made);
      throw;
    }
    if (!made.empty()) out << "created the folder " << made.front().string() << '\n';
  } else if (options.Force) {
    Replace(database, options.Group);
  } else {
    throw CommandError(platform::ToUtf8(DatabasePath(database)) +
                       " exists already (one of its .dbo, .dbt, .dbi files); --force replaces it");
  }
  out << "created " << platform::ToUtf8(DatabasePath(database)) << " (group " << options.Group
      << ")\n";
}
