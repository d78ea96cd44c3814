// The DB argument of the admin tool: an installed database named by its path
// without extension (DIR/NAME), split into the folder and the name that
// TDbClass takes. Pure functions.
#pragma once

#include <string>
#include <string_view>

struct DatabaseName {
  std::u16string Folder;  // ends in the separator; empty for the current folder
  std::u16string Name;    // base name of the three files
};

// Raises CommandError when the argument names no database (empty, or ending
// in a separator).
DatabaseName ParseDatabaseName(std::string_view utf8Argument);

// Folder + Name: the argument as the messages show it.
std::u16string DatabasePath(const DatabaseName& database);
