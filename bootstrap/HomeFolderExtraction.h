// One bootstrap run's extraction into the home folder: the transfer buffer that
// serves every file, the extraction manifest (loaded when the run begins, saved
// by Finish), and the copy rule applied to programs and libraries of the
// database the run picked. Single-threaded, like the bootstraps.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "StoredFileCopy.h"

class BootstrapHost;
class TDbClass;

class HomeFolderExtraction {
 public:
  HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir);

  // The copy rule for one stored name (see CopyStoredFileOut); next names the
  // file copied after it, if known, so that its decoding can start while this
  // one is saved.
  CopyOutcome CopyOut(TDbClass& database, std::u16string_view name,
                      InUseRule rule = InUseRule::KeepVouched, std::u16string_view next = {});
  // The copy rule for each name in order, each decoded while the one before it
  // is saved; a file that cannot be replaced or read is passed over without a
  // word.
  void CopyAllOut(TDbClass& database, std::span<const std::u16string> names);
  // Saves the manifest through the host when it changed.
  void Finish();

 private:
  BootstrapHost& Host;
  std::u16string HomeDir;
  platform::MemoryStream Buffer;
  ExtractionManifest Manifest;
  CopyLookAhead LookAhead;
};

// The stored names that IsLibraryName, in the order of the listing; the
// listing's status is not looked at: whatever names it gave are used.
std::vector<std::u16string> StoredLibraryNames(TDbClass& database);
