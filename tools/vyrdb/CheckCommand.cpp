// vyrdb check: what a program would do in an installation, found by running
// the program's own start-up steps and bootstrap against a dry-run host. The
// report: folders, the database list with each database's status or group,
// the database picked, the files it would write, and how the run would end;
// as text or as JSON.
#include <functional>
#include <nlohmann/json.hpp>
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
#include "InstalledProgram.h"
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
  program.SettingsSection = u"Tavra7";
  program.DbIniPath = settings.DbIniPath;
  program.HomeDir = settings.HomeDir;
  program.TempDir = settings.TempDir;
  const LoaderContext context = LoaderContextOf(settings);
  program.Run = [context, choice](DryRunHost& host) {
    // False: no group-1 database yielded the loader, or it never looked.
    return RunLoader(context, choice, host);
  };
  return program;
}

// One database of the list as the program opens it, read-only.
struct DatabaseState {
  std::string Name;
  std::string Folder;
  bool Opens = false;
  std::int32_t Group = 0;
  std::string Reason;  // when it does not open: "<file>: <reason>"
};

// The databases in the order the program tries them.
std::vector<DatabaseState> ExamineDatabases(const CheckedProgram& program) {
  std::vector<DatabaseState> states;
  TOptionsDb databases(program.DbIniPath, program.ExeDir);
  TMList<DbEntry>& list = databases.GetList();
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    TDbClass database(entry->PathDb, entry->Name, false);
    DatabaseState state;
    state.Name = Printable(entry->Name);
    state.Folder = Printable(entry->PathDb);
    state.Opens = database.GetStatus() == 0;
    if (state.Opens) {
      state.Group = database.GetDescriptor().Group();
    } else {
      state.Reason = StorageFailure(database.GetErrorText());
    }
    states.push_back(std::move(state));
  }
  return states;
}

// What check found: the program's run against the dry-run host.
struct CheckReport {
  const CheckedProgram& Program;
  std::vector<DatabaseState> Databases;
  std::vector<std::string> Warnings;  // of the publisher key settings
  const DryRunHost& Host;
  bool Picked = false;
  std::string Error;  // the error the run would stop with
};

std::string Picked(const CheckReport& report) {
  return report.Picked && report.Host.LastSource() ? *report.Host.LastSource() : std::string();
}

std::string Outcome(const CheckReport& report) {
  if (!report.Error.empty()) return "stops with the error";
  return report.Host.WouldStart() ? "starts its program" : "starts no program";
}

std::string Described(const std::u16string& file) {
  return Utf8(file) + (platform::FileExists(file) ? "" : " (missing: defaults apply)");
}

void PrintText(const CheckReport& report, std::ostream& out) {
  const CheckedProgram& program = report.Program;
  out << "program: " << program.Description << '\n'
      << "settings: " << Described(program.SettingsFile) << ", section ["
      << Utf8(program.SettingsSection) << "]\n"
      << "home folder: " << Utf8(program.HomeDir) << '\n'
      << "temporary folder: " << Utf8(program.TempDir) << '\n'
      << "database list: " << Described(program.DbIniPath) << '\n'
      << "databases, in the order they are tried:\n";
  if (report.Databases.empty()) out << "  (none)\n";
  int number = 0;
  for (const DatabaseState& database : report.Databases) {
    out << "  " << ++number << ". " << database.Name << " (" << database.Folder << "): "
        << (database.Opens ? "opens, group " + std::to_string(database.Group)
                           : "does not open: " + database.Reason)
        << '\n';
  }
  for (const std::string& warning : report.Warnings) out << warning << '\n';
  out << "what it would do (nothing is written now):\n";
  for (const std::string& line : report.Host.Events()) out << "  " << line << '\n';
  const std::string picked = Picked(report);
  out << "database it would pick: " << (picked.empty() ? "none" : picked) << '\n';
  // "it would keep 2 files unchanged (warm start):" and the files, one a line.
  const struct {
    const char* Verb;
    const char* Tail;
    const std::vector<std::string>& Files;
  } groups[] = {
      {"keep", " unchanged (warm start)", report.Host.KeptFiles()},
      {"write", "", report.Host.WrittenFiles()},
  };
  for (const auto& group : groups) {
    out << "it would " << group.Verb << ' '
        << (group.Files.empty() ? "no files" : Counted(group.Files.size(), "file", "files"))
        << group.Tail << (group.Files.empty() ? "\n" : ":\n");
    for (const std::string& file : group.Files) out << "  " << file << '\n';
  }
  out << "outcome: " << Outcome(report) << (report.Error.empty() ? "" : ": " + report.Error)
      << '\n';
}

nlohmann::json OrNull(const std::string& text) {
  return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

void PrintJson(const CheckReport& report, std::ostream& out) {
  const CheckedProgram& program = report.Program;
  nlohmann::json databases = nlohmann::json::array();
  for (const DatabaseState& database : report.Databases) {
    databases.push_back(
        {{"name", database.Name},
         {"folder", database.Folder},
         {"opens", database.Opens},
         {"group", database.Opens ? nlohmann::json(database.Group) : nlohmann::json()},
         {"reason", OrNull(database.Reason)}});
  }
  const nlohmann::json json = {
      {"program", program.Description},
      {"settings",
       {{"file", Utf8(program.SettingsFile)},
        {"exists", platform::FileExists(program.SettingsFile)},
        {"section", Utf8(program.SettingsSection)}}},
      {"home_folder", Utf8(program.HomeDir)},
      {"temporary_folder", Utf8(program.TempDir)},
      {"database_list",
       {{"file", Utf8(program.DbIniPath)}, {"exists", platform::FileExists(program.DbIniPath)}}},
      {"databases", databases},
      {"warnings", report.Warnings},
      {"steps", report.Host.Events()},
      {"picked", OrNull(Picked(report))},
      {"kept", report.Host.KeptFiles()},
      {"written", report.Host.WrittenFiles()},
      {"outcome", Outcome(report)},
      {"message", OrNull(report.Host.LastMessage())},
      {"error", OrNull(report.Error)},
  };
  out << json.dump(2) << '\n';
}

}  // namespace

void CheckCommand(const CheckOptions& options, std::ostream& out) {
  const InstalledProgram installed = ProgramInFolder(options.ProgramFolder, options.As);
  const CheckedProgram program = installed.IsTavra7 ? Tavra7Program(installed.ExecutablePath)
                                                    : LauncherProgram(installed.ExecutablePath);
  DryRunHost host;
  CheckReport report{program,
                     ExamineDatabases(program),
                     KeySettingWarnings(installed.Folder, installed.Name),
                     host,
                     false,
                     ""};
  try {
    report.Picked = program.Run(host);
  } catch (const platform::PlatformError& error) {
    report.Error = error.what();
  }
  if (options.Json) {
    PrintJson(report, out);
  } else {
    PrintText(report, out);
  }

  const std::string programName = Utf8(installed.Name);
  if (!report.Error.empty()) {
    throw CommandError(programName + " would stop with the error: " + report.Error,
                       ExitCode::Finding);
  }
  if (!host.WouldStart()) {
    std::string why =
        host.LastMessage().empty() ? std::string() : ": it would show " + host.LastMessage();
    for (const DatabaseState& database : report.Databases) {
      if (!database.Opens) why += "; " + database.Name + " does not open: " + database.Reason;
    }
    throw CommandError(programName + " would start no program" + why, ExitCode::Finding);
  }
}
