#include "DatabaseName.h"

#include "CommandError.h"
#include "Text.h"

DatabaseName ParseDatabaseName(std::string_view utf8Argument) {
  const std::u16string path = platform::NormalizeSeparators(platform::FromUtf8(utf8Argument));
  const std::size_t slash = path.rfind(platform::kPathSeparator);
  DatabaseName database;
  if (slash == std::u16string::npos) {
    database.Name = path;
  } else {
    database.Folder = path.substr(0, slash + 1);
    database.Name = path.substr(slash + 1);
  }
  if (database.Name.empty()) {
    throw CommandError("'" + std::string(utf8Argument) +
                       "' names no database: give its path without extension, DIR/NAME");
  }
  return database;
}

std::u16string DatabasePath(const DatabaseName& database) {
  return database.Folder + database.Name;
}
