/*
 * Builds test installations on disk. WriteFixtureDatabase creates the database through the storage
 * library, then opens its ".dbo" document and stores each file, taking a path around the name
 * check for names the store refuses. The other two helpers add a database section to the list file
 * and produce a shell loader that records its arguments.
 */
#include "FixtureInstallation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>

#include "Docfile.h"
#include "ProfileFile.h"
#include "RecordKey.h"
#include "StorageWriter.h"
#include "Text.h"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& content) {
  return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
}

// Puts the content under a key made directly from the name, without IsStorableFileName; when no
// key can be made it answers -1, which fails the caller's assertion.
std::int32_t StoreUnchecked(TDocFile& document, const FixtureFile& file) {
  const std::optional<RecordKey> key = MakeStoredFileKey(0, file.Name, 0);
  if (!key) return -1;
  return PutRecord(document, *key, Bytes(file.Content));
}

}  // namespace

void WriteFixtureDatabase(std::u16string_view folder, std::u16string_view name, std::int32_t group,
                          const std::vector<FixtureFile>& files) {
  std::filesystem::create_directories(platform::ToPath(folder));
  std::u16string errorText;
  // ASSERT_EQ returns from this function on failure, so no document is opened for a database that
  // was not created.
  ASSERT_EQ(CreateInstalledDatabase(folder, name, group, errorText), 0)
      << platform::ToUtf8(errorText);
  // The folder is joined to the name with no separator added, which is why the folder must end in
  // one.
  TDocFile document(std::u16string(folder) + std::u16string(name) + u".dbo", 0);
  ASSERT_EQ(document.GetStatus(), 0);
  for (const FixtureFile& file : files) {
    const std::int32_t status = IsStorableFileName(file.Name)
                                    ? StoreFile(document, file.Name, Bytes(file.Content))
                                    : StoreUnchecked(document, file);
    ASSERT_EQ(status, 0) << platform::ToUtf8(file.Name);
  }
}

void AddFixtureDatabaseToList(std::u16string_view listFile, std::u16string_view name) {
  platform::ProfileFile(std::u16string(listFile)).WriteString(name, u"NoUpd", u"0");
}

std::string ArgumentRecordingScript(std::string_view argumentsFile) {
  // The arguments go first into a ".part" file that is renamed once the loop ends, so a test
  // waiting for the arguments file sees it only when it is complete.
  return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/" +
         std::string(argumentsFile) + ".part\"\nmv \"$(dirname \"$0\")/" +
         std::string(argumentsFile) + ".part\" \"$(dirname \"$0\")/" + std::string(argumentsFile) +
         "\"\n";
}
