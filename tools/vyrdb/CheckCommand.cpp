// vyrdb check: what a program would do in an installation, found by running
// the program's own start-up steps and bootstrap against a dry-run host. The
// report: folders, the database list with each database's status or group,
// the database picked, the files it would write, and how the run would end.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "Counted.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "DryRunHost.h"
#include "Files.h"
#include "KeySettingsCheck.h"
#include "LauncherContext.h"
#include "LoaderParameters.h"
#include "Optionsdb.h"
#include "PlatformError.h"
#include "RoleTable.h"
#include "RunBootstrap.h"
#include "RunLoader.h"
#include "StartSettings.h"
#include "Text.h"

namespace {

constexpr std::u16string_view kTavra7Name = u"Tavra7";

std::string Utf8(std::u16string_view text) {
  return platform::ToUtf8(text);
}

// One program as check runs it: what it reads and the run itself.
struct CheckedProgram {
  std::string Description;
  std::u16string ExeDir;
  std::u16string SettingsFile;
  std::u16string SettingsSection;
  std::u16string DbIniPath;
  std::u16string HomeDir;
  std::u16string TempDir;
  // Runs the program's steps against the host. True when the program picked a
  // database: the one open at its last call of the host.
  std::function<bool(DryRunHost& host)> Run;
};

CheckedProgram LauncherProgram(const std::u16string& executablePath) {
  const LauncherContext context = DeriveLauncherContext(executablePath);
  const bool loader = IsLoaderRole(context.ExeFileName);
  CheckedProgram program;
  program.Description = "the launcher as " + Utf8(context.ExeFileName) + ": family " +
                        Utf8(context.Role.FamilyName) + ", starts " +
                        Utf8(loader ? context.Role.LoaderExe : context.Role.RetrievalExe);
  program.ExeDir = context.ExeDir;
  program.SettingsFile = context.ExeDir + context.Role.ProgIniName;
  program.SettingsSection = context.BaseName;
  program.DbIniPath = context.ExeDir + context.Role.DbIniName;
  program.HomeDir = context.HomeDir;
  program.TempDir = context.TempDir;
  program.Run = [context](DryRunHost& host) {
    std::u16string errorMessage;
    if (CreateLauncherFolders(context, host, errorMessage)) {
      RunBootstrap(context, {}, host, errorMessage);
    }
    // What the window's closing tick shows.
    if (IsShownErrorMessage(errorMessage)) host.ShowMessage(kLauncherErrorTitle, errorMessage);
    return true;  // it stops at the first group-1 database that opens, files or not
  };
  return program;
}

CheckedProgram Tavra7Program(const std::u16string& executablePath) {
  const StartSettings settings = ReadStartSettings(executablePath);
  LoaderChoice choice;
  choice.Mode = 0;
  choice.LanguageIndex = settings.LanguageIndex;
  CheckedProgram program;
  program.Description =
      "Tavra7 with the choice its window starts with: mode 0, loader "
      "parameters \"" +
      Utf8(LoaderParameters(choice)) + "\"";
  program.ExeDir = settings.ExeDir;
  program.SettingsFile = settings.ProgIniPath;
  program.SettingsSection = kTavra7Name;
  program.DbIniPath = settings.DbIniPath;
  program.HomeDir = settings.HomeDir;
  program.TempDir = settings.TempDir;
  const LoaderContext context{settings.ExeDir, settings.DbIniPath, settings.HomeDir,
                              settings.TempDir, settings.PublisherKey};
  program.Run = [context, choice](DryRunHost& host) {
    // False: no group-1 database yielded the loader, or it never looked.
    return RunLoader(context, choice, host);
  };
  return program;
}

std::string Described(const std::u16string& file) {
  return Utf8(file) + (platform::FileExists(file) ? "" : " (missing: defaults apply)");
}

// Lists the databases in the order the program tries them, each opened
// read-only as the program opens it. Returns why those that do not open
// failed: "<name> does not open: <file>: <reason>".
std::vector<std::string> ReportDatabases(const CheckedProgram& program, std::ostream& out) {
  std::vector<std::string> unopened;
  TOptionsDb databases(program.DbIniPath, program.ExeDir);
  TMList<DbEntry>& list = databases.GetList();
  out << "databases, in the order they are tried:\n";
  if (list.Count() == 0) out << "  (none)\n";
  int number = 0;
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    TDbClass database(entry->PathDb, entry->Name, false);
    out << "  " << ++number << ". " << Printable(entry->Name) << " (" << Printable(entry->PathDb)
        << "): ";
    if (database.GetStatus() == 0) {
      out << "opens, group " << database.GetDescriptor().Group() << '\n';
    } else {
      out << "does not open, status " << database.GetStatus() << ", "
          << OneLine(database.GetErrorText()) << '\n';
      unopened.push_back(Printable(entry->Name) +
                         " does not open: " + OpenFailure(database.GetErrorText()));
    }
  }
  return unopened;
}

// What the warm start would leave as it is and what the run would write:
// "it would keep 2 files unchanged (warm start):" and the files, one a line.
void ReportFiles(const DryRunHost& host, std::ostream& out) {
  const struct {
    const char* Verb;
    const char* Tail;
    const std::vector<std::string>& Files;
  } groups[] = {
      {"keep", " unchanged (warm start)", host.KeptFiles()},
      {"write", "", host.WrittenFiles()},
  };
  for (const auto& group : groups) {
    out << "it would " << group.Verb << ' '
        << (group.Files.empty() ? "no files" : Counted(group.Files.size(), "file", "files"))
        << group.Tail << (group.Files.empty() ? "\n" : ":\n");
    for (const std::string& file : group.Files) out << "  " << file << '\n';
  }
}

}  // namespace

void CheckCommand(const CheckOptions& options, std::ostream& out) {
  std::u16string folder = platform::FromUtf8(options.ProgramFolder);
  if (!platform::FolderExists(folder)) {
    throw CommandError("'" + options.ProgramFolder + "' is not a folder");
  }
  // The programs know their folder as an absolute path.
  folder = platform::FromPath(std::filesystem::absolute(platform::ToPath(folder)));
  platform::AppendSeparatorIfMissing(folder);
  const std::u16string name = platform::FromUtf8(options.As);
  // The same name on every system: the program's file adds the system's suffix.
  const std::u16string executablePath = folder + RoleFileName(name);
  const CheckedProgram program =
      name == kTavra7Name ? Tavra7Program(executablePath) : LauncherProgram(executablePath);

  out << "program: " << program.Description << '\n'
      << "settings: " << Described(program.SettingsFile) << ", section ["
      << Utf8(program.SettingsSection) << "]\n"
      << "home folder: " << Utf8(program.HomeDir) << '\n'
      << "temporary folder: " << Utf8(program.TempDir) << '\n'
      << "database list: " << Described(program.DbIniPath) << '\n';
  const std::vector<std::string> unopened = ReportDatabases(program, out);
  for (const std::string& warning : KeySettingWarnings(folder, name)) out << warning << '\n';

  DryRunHost host;
  std::string failure;
  bool picked = false;
  try {
    picked = program.Run(host);
  } catch (const platform::PlatformError& error) {
    failure = error.what();
  }

  out << "what it would do (nothing is written now):\n";
  for (const std::string& line : host.Events()) out << "  " << line << '\n';
  out << "database it would pick: "
      << (picked && host.LastSource() ? *host.LastSource() : std::string("none")) << '\n';
  ReportFiles(host, out);
  const std::string programName = Utf8(name);
  if (!failure.empty()) {
    out << "outcome: stops with the error: " << failure << '\n';
    throw CommandError(programName + " would stop with the error: " + failure);
  }
  if (!host.WouldStart()) {
    out << "outcome: starts no program\n";
    std::string why =
        host.LastMessage().empty() ? std::string() : ": it would show " + host.LastMessage();
    for (const std::string& database : unopened) why += "; " + database;
    throw CommandError(programName + " would start no program" + why);
  }
  out << "outcome: starts its program\n";
}
