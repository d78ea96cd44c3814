#include "RunLoader.h"

#include <optional>
#include <string>
#include <vector>

#include "BootstrapHost.h"
#include "ChildSettings.h"
#include "DatabaseWalk.h"
#include "HomeFolderExtraction.h"
#include "LeftTemporaryFiles.h"
#include "Optionsdb.h"
#include "PublisherCheck.h"

namespace {

constexpr std::u16string_view kWarningTitle = u"Внимание !";
constexpr std::u16string_view kErrorTitle = u"Ошибка!";
constexpr std::u16string_view kLoaderName = u"Lumb.Loader.exe";
constexpr std::u16string_view kSettingsName = u"Vyr7.prog.ini";

// Makes the folder with its missing parents unless it is there; on failure
// beeps, says so and gives false. A temporary folder that is a symlink or
// belongs to another user counts as one that cannot be made.
bool EnsureFolder(BootstrapHost& host, const std::u16string& folder, bool temporary) {
  if (temporary ? host.ForceTempFolder(folder) : host.ForceFolders(folder)) return true;
  host.Beep(kBeepDefault);
  host.ShowMessage(kWarningTitle, u"Не могу создать каталог " + folder);
  return false;
}

// Copies the loader and, when it is held, the stored libraries out of the
// database the extraction begun, the first libraries decoded while the loader
// is saved. A loader in use means one runs: it is never kept. True when the
// database yielded the loader.
bool CopyLoaderOut(HomeFolderExtraction& extraction) {
  const std::vector<std::u16string> libraries = extraction.LibraryNames();
  if (!HoldsStoredFile(extraction.CopyOut(kLoaderName, InUseRule::AskAlways, libraries))) {
    return false;
  }
  extraction.CopyAllOut(libraries);
  return true;
}

}  // namespace

bool RunLoader(const LoaderContext& context, const LoaderChoice& choice, BootstrapHost& host) {
  const PublisherCheck check = PublisherCheck::FromSetting(context.PublisherKey, context.DbIniPath);
  if (!check.IsValid()) {
    host.Beep(kBeepError);
    host.ShowMessage(kErrorTitle,
                     InvalidPublisherKeyMessage(context.ExeDir + std::u16string(kSettingsName)));
    return false;
  }
  const BootstrapRun run(host);
  if (!EnsureFolder(host, context.HomeDir, false)) return false;
  if (!EnsureFolder(host, context.TempDir, true)) return false;
  RemoveLeftTemporaryFiles(host, context.HomeDir);
  WriteChildTempPath(host, context.HomeDir, u"Lumb", context.TempDir);

  bool found = false;
  std::optional<std::u16string> removal;
  {
    TOptionsDb databases(context.DbIniPath, context.ExeDir);
    host.DatabaseListRead(context.DbIniPath, databases);
    if (databases.GetList().Count() < 1) {
      host.Beep(kBeepError);
      host.ShowMessage(kErrorTitle, u"БД не найдена!!!");
      return false;
    }
    RewriteChildDatabaseList(host, context.HomeDir, databases);
    HomeFolderExtraction extraction(host, context.HomeDir, check);
    // A group-1 database serves only when it yields the loader.
    found = UseFirstGroupOneDatabase(
        databases, host, [&](const DbEntry& entry, TDbClass& database, const DatabaseRead& read) {
          const DatabaseSignature signature = extraction.BeginDatabase(database, entry.Name, read);
          if (signature.Verdict == DatabaseVerdict::RolledBack ||
              signature.Verdict == DatabaseVerdict::FirstLayout) {
            host.ShowMessage(kErrorTitle, signature.Message(entry.Name));
          }
          const bool yielded =
              signature.Verdict == DatabaseVerdict::Accepted && CopyLoaderOut(extraction);
          extraction.EndDatabase();
          return yielded;
        });
    if (found) {
      const std::u16string programs[] = {std::u16string(kLoaderName)};
      removal = extraction.RemoveUnsigned(programs);
    }
    extraction.Finish();
  }
  if (!found) {
    host.ShowMessage(kErrorTitle, u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR");
    return false;
  }
  if (removal) {
    host.ShowMessage(kErrorTitle, *removal);
    return false;
  }
  const std::u16string loader = context.HomeDir + std::u16string(kLoaderName);
  if (!host.FileExists(loader)) {
    host.Beep(kBeepDefault);
    host.ShowMessage(kErrorTitle, u"Lumb.Loader.exe не найден!!");
    return true;
  }
  const std::optional<std::u16string> refusal = host.StartProgram(loader, LoaderParameters(choice));
  if (refusal) {
    host.ShowMessage(kErrorTitle, StartRefusedMessage(loader, *refusal));
    return false;
  }
  return true;
}
