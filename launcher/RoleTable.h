// The launcher's role table: its own executable file name decides the program
// family it serves (its settings files, folder and program names) and whether it
// starts the family's retrieval program or its loader. Pure data, no side effects.
#pragma once

#include <string>
#include <string_view>

struct LauncherRole {
  std::u16string FamilyName;    // "Lumb" or "Lumx"; section of the child's settings file
  std::u16string RetrievalExe;  // stored file name of the retrieval program
  std::u16string PrintExe;      // stored file name of the print program
  std::u16string LoaderExe;     // stored file name of the database loader
  std::u16string DbIniName;     // database list file in the program folder
  std::u16string ProgIniName;   // installation settings file in the program folder
  std::u16string DirName;       // family folder name, ending in the separator
};

// The table's names are file names with the system's executable suffix
// ("Vyr6.exe" on Windows, "Vyr6" on Linux), compared exactly (letter case
// included).

// The first row whose name equals exeFileName; any other name takes the last
// row, the Lumb family.
LauncherRole SelectRole(std::u16string_view exeFileName);

// True for the names that start the loader ("Tavra67", "Tavra6"); every other
// name starts the retrieval program.
bool IsLoaderRole(std::u16string_view exeFileName);

// The names the launcher is installed under that the table names itself,
// without the executable suffix.
inline constexpr std::u16string_view kLauncherRoleNames[] = {u"Vyr6", u"Vyr67", u"Tavra6",
                                                             u"Tavra67"};

// The file name of a role: the name with the system's executable suffix.
std::u16string RoleFileName(std::u16string_view role);
