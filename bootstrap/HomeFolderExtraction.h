// One bootstrap run's extraction into the home folder: the transfer buffer that
// serves every file, the extraction manifest (loaded when the run begins, saved
// by Finish), and the copy rule applied to programs and libraries of the
// database the run picked. Single-threaded, like the bootstraps.
#pragma once

#include <string>
#include <string_view>

#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "StoredFileCopy.h"

class BootstrapHost;
class TDbClass;

class HomeFolderExtraction {
 public:
  HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir);

  // The copy rule for one stored name (see CopyStoredFileOut).
  CopyOutcome CopyOut(TDbClass& database, std::u16string_view name,
                      InUseRule rule = InUseRule::KeepVouched);
  // Every stored file whose name IsLibraryName, in the order of the listing;
  // a library that cannot be replaced or read is passed over without a word.
  void CopyLibrariesOut(TDbClass& database);
  // Saves the manifest through the host when it changed.
  void Finish();

 private:
  BootstrapHost& Host;
  std::u16string HomeDir;
  platform::MemoryStream Buffer;
  ExtractionManifest Manifest;
};
