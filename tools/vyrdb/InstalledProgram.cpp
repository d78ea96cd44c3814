/*
 * Builds the InstalledProgram for a program folder and a run name, and finds the home folder that
 * program would use. ProgramInFolder checks the folder, makes it absolute with a trailing
 * separator and joins it with the name's file. HomeFolderOf then reads settings from that
 * executable path, choosing the reader by IsTavra7.
 */
#include "InstalledProgram.h"

#include <filesystem>
#include <system_error>

#include "CommandError.h"
#include "LauncherContext.h"
#include "RoleTable.h"
#include "StartSettings.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kTavra7Name = u"Tavra7";

}  // namespace

InstalledProgram ProgramInFolder(const std::string& programFolder, const std::string& as) {
  const fs::path folderPath = platform::ToPath(platform::FromUtf8(programFolder));
  std::error_code error;
  const fs::file_status status = fs::status(folderPath, error);
  if (!fs::is_directory(status)) {
    // When fs::status itself failed, its error is the reason. When the path exists but is no
    // folder, the reason is not_a_directory's message.
    const std::string reason =
        error ? error.message() : std::make_error_code(std::errc::not_a_directory).message();
    throw CannotDo("cannot open the program folder " + programFolder + ": " + reason, reason);
  }
  // The programs know their folder as an absolute path.
  std::u16string folder = platform::FromPath(fs::absolute(folderPath));
  platform::AppendSeparatorIfMissing(folder);
  InstalledProgram program;
  program.Name = platform::FromUtf8(as);
  // The same name on every system: the program's file adds the system's suffix.
  program.ExecutablePath = folder + RoleFileName(program.Name);
  program.Folder = std::move(folder);
  program.IsTavra7 = program.Name == kTavra7Name;
  return program;
}

// Tavra7 reads its start settings, and every other name derives a launcher context. Both start
// from the same executable path.
std::u16string HomeFolderOf(const InstalledProgram& program) {
  return program.IsTavra7 ? ReadStartSettings(program.ExecutablePath).HomeDir
                          : DeriveLauncherContext(program.ExecutablePath).HomeDir;
}
