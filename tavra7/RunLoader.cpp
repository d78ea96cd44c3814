#include "RunLoader.h"

#include <memory>
#include <vector>

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "Optionsdb.h"
#include "StoredFileCopy.h"

namespace {

constexpr std::u16string_view kWarningTitle = u"Внимание !";
constexpr std::u16string_view kErrorTitle = u"Ошибка!";
constexpr std::u16string_view kLoaderName = u"Lumb.Loader.exe";

// Makes the folder with its missing parents unless it is there; on failure
// beeps, says so and gives false. A temporary folder that is a symlink or
// belongs to another user counts as one that cannot be made.
bool EnsureFolder(BootstrapHost& host, const std::u16string& folder, bool temporary) {
  if (temporary ? host.ForceTempFolder(folder) : host.ForceFolders(folder)) return true;
  host.Beep(kBeepDefault);
  host.ShowMessage(kWarningTitle, u"Не могу создать каталог " + folder);
  return false;
}

// Copies every stored library of the database into the home folder; a library
// that cannot be replaced, read or safely named is passed over.
void CopyLibraries(BootstrapHost& host, TDbClass& database, platform::MemoryStream& buffer,
                   const std::u16string& homeDir, ExtractionManifest& manifest) {
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  for (const std::u16string& name : names) {
    if (IsLibraryName(name)) CopyStoredFileOut(host, database, buffer, name, homeDir, manifest);
  }
}

// Takes the loader and the libraries from the first group-1 database that
// yields the loader; true when one did.
bool ExtractFromFirstGroupOne(BootstrapHost& host, TOptionsDb& databases,
                              const std::u16string& homeDir, ExtractionManifest& manifest) {
  platform::MemoryStream buffer;
  TMList<DbEntry>& list = databases.GetList();
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    TDbClass database(entry->PathDb, entry->Name, false);
    if (database.GetStatus() != 0 || database.GetDescriptor().Group() != 1) continue;
    if (!HoldsStoredFile(
            CopyStoredFileOut(host, database, buffer, kLoaderName, homeDir, manifest))) {
      continue;
    }
    CopyLibraries(host, database, buffer, homeDir, manifest);
    return true;
  }
  return false;
}

}  // namespace

bool RunLoader(const LoaderContext& context, const LoaderChoice& choice, BootstrapHost& host) {
  if (!EnsureFolder(host, context.HomeDir, false)) return false;
  if (!EnsureFolder(host, context.TempDir, true)) return false;
  host.WriteProfileString(context.HomeDir + u"Lumb.prog.ini", u"Lumb", u"TempPath",
                          context.TempDir);

  bool found = false;
  {
    TOptionsDb databases(context.DbIniPath, context.ExeDir);
    if (databases.GetList().Count() < 1) {
      host.Beep(kBeepError);
      host.ShowMessage(kErrorTitle, u"БД не найдена!!!");
      return false;
    }
    const std::u16string childList = context.HomeDir + u"Lumb.db.ini";
    if (host.FileExists(childList)) host.RemoveFile(childList);
    host.WriteDatabaseList(childList, databases);
    ExtractionManifest manifest = ExtractionManifest::Load(context.HomeDir);
    found = ExtractFromFirstGroupOne(host, databases, context.HomeDir, manifest);
    manifest.Save(host, context.HomeDir);
  }
  if (!found) {
    host.ShowMessage(kErrorTitle, u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR");
    return false;
  }
  const std::u16string loader = context.HomeDir + std::u16string(kLoaderName);
  if (!host.FileExists(loader)) {
    host.Beep(kBeepDefault);
    host.ShowMessage(kErrorTitle, u"Lumb.Loader.exe не найден!!");
    return true;
  }
  host.StartProgram(loader, LoaderParameters(choice));
  return true;
}
