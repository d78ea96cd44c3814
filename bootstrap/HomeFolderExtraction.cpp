#include "HomeFolderExtraction.h"

#include <utility>
#include <vector>

#include "Dbclass.h"
#include "Docfile.h"

HomeFolderExtraction::HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir)
    : Host(host), HomeDir(std::move(homeDir)), Manifest(ExtractionManifest::Load(HomeDir)) {}

CopyOutcome HomeFolderExtraction::CopyOut(TDbClass& database, std::u16string_view name,
                                          InUseRule rule) {
  return CopyStoredFileOut(Host, database, Buffer, name, HomeDir, Manifest, rule);
}

void HomeFolderExtraction::CopyLibrariesOut(TDbClass& database) {
  // The listing's status is not looked at: whatever names it gave are used.
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  for (const std::u16string& name : names) {
    if (IsLibraryName(name)) CopyOut(database, name);
  }
}

void HomeFolderExtraction::Finish() {
  Manifest.Save(Host, HomeDir);
}
