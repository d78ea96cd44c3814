#include "HomeFolderExtraction.h"

#include <utility>
#include <vector>

#include "Dbclass.h"
#include "Docfile.h"
#include "StoredFileDecoding.h"

HomeFolderExtraction::HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir)
    : Host(host), HomeDir(std::move(homeDir)), Manifest(ExtractionManifest::Load(HomeDir)) {}

CopyOutcome HomeFolderExtraction::CopyOut(TDbClass& database, std::u16string_view name,
                                          InUseRule rule, std::u16string_view next) {
  LookAhead.Next = next;
  return CopyStoredFileOut(Host, database, Buffer, name, HomeDir, Manifest, rule, &LookAhead);
}

void HomeFolderExtraction::CopyAllOut(TDbClass& database, std::span<const std::u16string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::u16string_view next =
        i + 1 < names.size() ? std::u16string_view(names[i + 1]) : std::u16string_view();
    CopyOut(database, names[i], InUseRule::KeepVouched, next);
  }
}

void HomeFolderExtraction::Finish() {
  LookAhead.Pending.reset();
  Manifest.Save(Host, HomeDir);
}

std::vector<std::u16string> StoredLibraryNames(TDbClass& database) {
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  std::erase_if(names, [](const std::u16string& name) { return !IsLibraryName(name); });
  return names;
}
