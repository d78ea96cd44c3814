/*
 * Turns the launcher's own executable path into a LauncherContext. The path is split into folder
 * and file name, the file name selects the role, and that role's settings file in the program
 * folder supplies the home folder, the temporary folder and the publisher key.
 * DescribeLauncherStart and CreateLauncherFolders both work from a context already derived this
 * way. The first only copies fields into the start log's description; the second has the host
 * create the folders.
 */
#include "LauncherContext.h"

#include "Addf.h"
#include "BootstrapHost.h"
#include "ProfileFile.h"
#include "PublisherCheck.h"
#include "Text.h"
#include "UserFolders.h"

namespace {

// Removes at most one trailing separator, so a folder such as "a/b/" becomes "a/b". An empty view
// is returned as it is.
std::u16string_view WithoutTrailingSeparator(std::u16string_view folder) {
  if (!folder.empty() && folder.back() == platform::kPathSeparator) folder.remove_suffix(1);
  return folder;
}

}  // namespace

std::u16string ExecutableFileName(std::u16string_view executablePath) {
  std::u16string path(executablePath);
  const SplitName parts = SplitFileName(path);
  // The folder part keeps its trailing separator, so cutting off its length leaves just the file
  // name.
  return path.substr(parts.Folder.size());
}

LauncherContext DeriveLauncherContext(std::u16string_view executablePath) {
  std::u16string path(executablePath);
  const SplitName parts = SplitFileName(path);

  LauncherContext context;
  context.ExeDir = parts.Folder;
  context.ExeFileName = path.substr(parts.Folder.size());
  context.BaseName = parts.BaseName;
  // The role is chosen from the file name with its extension.
  context.Role = SelectRole(context.ExeFileName);

  // This concatenation gives a valid path only because ExeDir ends in the separator.
  const platform::ProfileFile settings(context.ExeDir + context.Role.ProgIniName);
  UserFolders folders =
      DeriveUserFolders(settings, context.BaseName, WithoutTrailingSeparator(context.Role.DirName));
  context.HomeDir = std::move(folders.Home);
  context.TempDir = std::move(folders.Temp);
  // An empty default means that a missing key turns the publisher check off.
  context.PublisherKey = settings.ReadString(context.BaseName, kPublisherKeyName, u"");
  return context;
}

StartDescription DescribeLauncherStart(const LauncherContext& context,
                                       std::u16string_view executablePath,
                                       std::vector<std::u16string> parameters) {
  StartDescription description;
  description.Program = context.BaseName;
  description.ExecutablePath = executablePath;
  description.Parameters = std::move(parameters);
  description.SettingsFile = context.ExeDir + context.Role.ProgIniName;
  description.Section = context.BaseName;
  description.HomeDir = context.HomeDir;
  description.TempDir = context.TempDir;
  description.PublisherCheck = !context.PublisherKey.empty();
  return description;
}

bool CreateLauncherFolders(const LauncherContext& context, BootstrapHost& host,
                           std::u16string& errorMessage) {
  host.ForceFolders(context.HomeDir);
  // This fails only when creating the temporary folder fails and that folder is also judged
  // unsafe. The home folder's result is ignored.
  if (host.ForceTempFolder(context.TempDir) || !host.IsUnsafeTempFolder(context.TempDir)) {
    return true;
  }
  errorMessage = u"Не могу создать каталог " + context.TempDir;
  return false;
}
