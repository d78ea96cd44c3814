// The program that check and log look at: as it would run from an
// installation's program folder under the name --as gives, and the home
// folder it derives from the installation's settings. Reads files; writes
// none.
#pragma once

#include <string>

struct InstalledProgram {
  std::u16string Name;            // as --as gives it: "Tavra7", or a name of the launcher
  std::u16string Folder;          // the program folder, made absolute, ending in the separator
  std::u16string ExecutablePath;  // Folder and the name's file
  bool IsTavra7 = false;
};

// Raises CommandError, with the system's reason, when programFolder is not a
// folder.
InstalledProgram ProgramInFolder(const std::string& programFolder, const std::string& as);

// The home folder the program uses, ending in the separator.
std::u16string HomeFolderOf(const InstalledProgram& program);
