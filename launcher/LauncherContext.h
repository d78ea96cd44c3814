// What the launcher knows before its bootstrap runs: its program folder and
// file name, the role these select, and the home and temporary folders taken
// from the installation settings file. Deriving reads files and writes none;
// creating the folders goes through the bootstrap host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LoggedStart.h"
#include "RoleTable.h"

class BootstrapHost;

struct LauncherContext {
  std::u16string ExeDir;       // program folder, ending in the separator
  std::u16string ExeFileName;  // the launcher's own file name, without folder
  std::u16string BaseName;     // ExeFileName without its last extension: caption, settings section
  LauncherRole Role;
  std::u16string HomeDir;  // ends in the separator
  std::u16string TempDir;  // ends in the separator
  // "PublisherKey" of section BaseName; empty: no publisher check.
  std::u16string PublisherKey;
};

// The file name part of a path ("\" and "/" both separate folders).
std::u16string ExecutableFileName(std::u16string_view executablePath);

// Splits the path, selects the role and reads "HomePath", "TempPath" and
// "PublisherKey" from the role's settings file in the program folder, section
// BaseName.
LauncherContext DeriveLauncherContext(std::u16string_view executablePath);

// What the start log tells of a start of the launcher: the name and path it
// runs as, its parameters, and what it read from the settings file.
StartDescription DescribeLauncherStart(const LauncherContext& context,
                                       std::u16string_view executablePath,
                                       std::vector<std::u16string> parameters);

// Creates the home folder and the temporary folder with their missing parents.
// A folder that could not be made is passed over: a missing home folder shows
// up later as a failed write, a missing temporary folder is handed to the child
// all the same. A temporary folder that is a symlink or belongs to another user
// is refused: false, with errorMessage "Не могу создать каталог " + the folder,
// and the launcher then writes and starts nothing.
bool CreateLauncherFolders(const LauncherContext& context, BootstrapHost& host,
                           std::u16string& errorMessage);
