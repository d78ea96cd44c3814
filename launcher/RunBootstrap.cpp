#include "RunBootstrap.h"

#include <algorithm>
#include <vector>

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "ExtractionManifest.h"
#include "LauncherContext.h"
#include "MemoryStream.h"
#include "Optionsdb.h"
#include "StoredFileCopy.h"

namespace {

constexpr std::size_t kPassedParameterCount = 5;

// Copies the family's three programs and every stored library out of the open
// database into the home folder. Files that cannot be replaced are skipped
// silently: the check for the program to start is the only report.
void CopyProgramsOut(const LauncherContext& context, TDbClass& database, BootstrapHost& host,
                     ExtractionManifest& manifest) {
  platform::MemoryStream buffer;
  const LauncherRole& role = context.Role;
  for (const std::u16string* program : {&role.RetrievalExe, &role.LoaderExe, &role.PrintExe}) {
    CopyStoredFileOut(host, database, buffer, *program, context.HomeDir, manifest);
  }
  std::vector<std::u16string> storedNames;
  database.GetDocFile()->ListStoredFiles(storedNames);
  for (const std::u16string& name : storedNames) {
    if (IsLibraryName(name)) {
      CopyStoredFileOut(host, database, buffer, name, context.HomeDir, manifest);
    }
  }
}

// Walks the list in order and copies out of the first database that opens with
// group 1, even when it stores none of the programs. False when there is none.
bool CopyFromFirstGroupOneDatabase(const LauncherContext& context, TOptionsDb& databases,
                                   BootstrapHost& host, ExtractionManifest& manifest) {
  TMList<DbEntry>& list = databases.GetList();
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    TDbClass database(entry->PathDb, entry->Name, false);
    if (database.GetStatus() != 0 || database.GetDescriptor().Group() != 1) continue;
    CopyProgramsOut(context, database, host, manifest);
    return true;
  }
  return false;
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

bool RunBootstrap(const LauncherContext& context, std::span<const std::u16string> parameters,
                  BootstrapHost& host, std::u16string& errorMessage) {
  const LauncherRole& role = context.Role;
  host.WriteProfileString(context.HomeDir + u"Lumb.prog.ini", role.FamilyName, u"TempPath",
                          context.TempDir);

  bool found = false;
  {
    TOptionsDb databases(context.ExeDir + role.DbIniName, context.ExeDir);
    if (databases.GetList().Count() == 0) {
      host.Beep(kBeepError);
      errorMessage = u"БД не найдены!!!" + context.HomeDir;
      return false;
    }
    const std::u16string childList = context.HomeDir + u"Lumb.db.ini";
    if (host.FileExists(childList)) host.RemoveFile(childList);
    host.WriteDatabaseList(childList, databases);
    ExtractionManifest manifest = ExtractionManifest::Load(context.HomeDir);
    found = CopyFromFirstGroupOneDatabase(context, databases, host, manifest);
    manifest.Save(host, context.HomeDir);
  }
  if (!found) {
    errorMessage = u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR)";
    return false;
  }

  const bool loaderRole = IsLoaderRole(context.ExeFileName);
  const std::u16string& program = loaderRole ? role.LoaderExe : role.RetrievalExe;
  const std::u16string target = context.HomeDir + program;
  if (!host.FileExists(target)) {
    errorMessage = program + u" не найден!!!";
    return false;
  }
  host.StartProgram(target, loaderRole ? LoaderParameterText(parameters) : u"");
  return true;
}
