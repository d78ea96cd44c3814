/*
 * Splits a DB argument into a folder and a base name. Separators are normalized, a trailing set
 * extension in any case is cut off, and the text after the last separator becomes the name.
 */
#include "DatabaseName.h"

#include "CommandError.h"
#include "Text.h"

namespace {

// The argument without the extension of one of the set's files.
std::u16string_view WithoutSetExtension(std::u16string_view path) {
  constexpr std::size_t kExtensionLength = 4;
  // Four characters or fewer are kept whole, so a bare ".dbo" stays the name rather than becoming
  // empty.
  if (path.size() <= kExtensionLength) return path;
  const std::u16string extension =
      platform::ToLowerAscii(path.substr(path.size() - kExtensionLength));
  if (extension == u".dbo" || extension == u".dbt" || extension == u".dbi") {
    path.remove_suffix(kExtensionLength);
  }
  return path;
}

}  // namespace

DatabaseName ParseDatabaseName(std::string_view utf8Argument) {
  const std::u16string given = platform::NormalizeSeparators(platform::FromUtf8(utf8Argument));
  const std::u16string path(WithoutSetExtension(given));
  // Example: "db/RU_VYR.DBO" becomes "db/RU_VYR". Folder is "db/", keeping its separator, and Name
  // is "RU_VYR".
  const std::size_t slash = path.rfind(platform::kPathSeparator);
  DatabaseName database;
  if (slash == std::u16string::npos) {
    database.Name = path;
  } else {
    database.Folder = path.substr(0, slash + 1);
    database.Name = path.substr(slash + 1);
  }
  // An argument ending in a separator, or a folder followed only by an extension such as
  // "db/.dbo", leaves the name empty.
  if (database.Name.empty()) {
    throw CommandError("'" + std::string(utf8Argument) +
                           "' names no database: give its path without extension, DIR/NAME, or "
                           "one of its files, DIR/NAME.dbo",
                       ExitCode::Usage);
  }
  return database;
}

std::u16string DatabasePath(const DatabaseName& database) {
  return database.Folder + database.Name;
}
