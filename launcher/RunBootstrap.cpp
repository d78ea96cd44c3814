#include "RunBootstrap.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "BootstrapHost.h"
#include "ChildSettings.h"
#include "DatabaseWalk.h"
#include "HomeFolderExtraction.h"
#include "LauncherContext.h"
#include "LeftTemporaryFiles.h"
#include "Optionsdb.h"
#include "PublisherCheck.h"

namespace {

constexpr std::size_t kPassedParameterCount = 5;

// Copies the family's three programs and every stored library out of the
// database the extraction begun into the home folder. Files that cannot be
// replaced are skipped silently: the check for the program to start is the
// only report. The outcome of the program to start.
CopyOutcome CopyProgramsOut(const LauncherRole& role, bool loaderRole,
                            HomeFolderExtraction& extraction) {
  std::vector<std::u16string> names{role.RetrievalExe, role.LoaderExe, role.PrintExe};
  std::vector<std::u16string> libraries = extraction.LibraryNames();
  names.insert(names.end(), std::make_move_iterator(libraries.begin()),
               std::make_move_iterator(libraries.end()));
  return extraction.CopyAllOut(names)[loaderRole ? 1 : 0];
}

}  // namespace

std::u16string LoaderParameterText(std::span<const std::u16string> parameters) {
  if (parameters.empty()) return u"0";
  std::u16string text;
  for (const std::u16string& parameter :
       parameters.first(std::min(parameters.size(), kPassedParameterCount))) {
    text += u' ';
    text += parameter;
  }
  return text;
}

std::u16string ErrorBoxText(std::u16string_view errorMessage) {
  if (!IsShownErrorMessage(errorMessage)) return u"";
  return std::u16string(kLauncherErrorTitle) + u": " + std::u16string(errorMessage);
}

bool RunBootstrap(const LauncherContext& context, std::span<const std::u16string> parameters,
                  BootstrapHost& host, std::u16string& errorMessage) {
  const BootstrapRun run(host);
  RemoveLeftTemporaryFiles(host, context.HomeDir);
  const LauncherRole& role = context.Role;
  const PublisherCheck check =
      PublisherCheck::FromSetting(context.PublisherKey, context.ExeDir + role.DbIniName);
  if (!check.IsValid()) {
    errorMessage = InvalidPublisherKeyMessage(context.ExeDir + role.ProgIniName);
    return false;
  }
  WriteChildTempPath(host, context.HomeDir, role.FamilyName, context.TempDir);

  const bool loaderRole = IsLoaderRole(context.ExeFileName);
  const std::u16string& program = loaderRole ? role.LoaderExe : role.RetrievalExe;
  bool found = false;
  bool programSigned = false;
  // A read that failed leaves the last good program in place, but it is not
  // started: the database's program could not be read.
  CopyOutcome programCopy = CopyOutcome::NotReadable;
  std::u16string refusal;
  std::optional<std::u16string> removal;
  {
    TOptionsDb databases(context.ExeDir + role.DbIniName, context.ExeDir);
    host.DatabaseListRead(context.ExeDir + role.DbIniName, databases);
    if (databases.GetList().Count() == 0) {
      host.Beep(kBeepError);
      errorMessage = u"БД не найдены!!!" + context.HomeDir;
      return false;
    }
    RewriteChildDatabaseList(host, context.HomeDir, databases);
    HomeFolderExtraction extraction(host, context.HomeDir, check);
    // The first group-1 database that opens serves, even without the programs
    // or, under the publisher check, without a signature record that holds.
    found = UseFirstGroupOneDatabase(
        databases, host, [&](const DbEntry& entry, TDbClass& database, const DatabaseRead& read) {
          refusal = extraction.BeginDatabase(database, entry.Name, read).Message(entry.Name);
          if (refusal.empty()) programCopy = CopyProgramsOut(role, loaderRole, extraction);
          extraction.EndDatabase();
          return true;
        });
    if (found && refusal.empty()) {
      const std::u16string programs[] = {role.RetrievalExe, role.LoaderExe, role.PrintExe};
      removal = extraction.RemoveUnsigned(programs);
    }
    programSigned = extraction.HoldsSigned(program);
    extraction.Finish();
  }
  if (!found) {
    errorMessage = u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR)";
    return false;
  }
  if (!refusal.empty() || removal) {
    errorMessage = removal.value_or(refusal);
    return false;
  }

  const std::u16string target = context.HomeDir + program;
  const bool present = check.IsOn()
                           ? programSigned
                           : programCopy != CopyOutcome::NotReadable && host.FileExists(target);
  if (!present) {
    errorMessage = program + u" не найден!!!";
    return false;
  }
  const std::optional<std::u16string> startRefusal =
      host.StartProgram(target, loaderRole ? LoaderParameterText(parameters) : u"");
  if (startRefusal) {
    errorMessage = StartRefusedMessage(target, *startRefusal);
    return false;
  }
  return true;
}
