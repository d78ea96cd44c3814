// The DB argument of the admin tool: an installed database named by its base
// path (DIR/NAME) or by any of its three files (DIR/NAME.dbo, .dbt, .dbi),
// split into the folder and the name that TDbClass takes. Pure functions.
#pragma once

#include <string>
#include <string_view>

struct DatabaseName {
  std::u16string Folder;  // ends in the separator; empty for the current folder
  std::u16string Name;    // base name of the three files
};

// Raises CommandError (a usage error) when the argument names no database
// (empty, or ending in a separator). A last ".dbo", ".dbt" or ".dbi", in any
// case, names the set.
DatabaseName ParseDatabaseName(std::string_view utf8Argument);

// Folder + Name: the argument as the messages show it.
std::u16string DatabasePath(const DatabaseName& database);
