/*
 * Writes the pieces of an installation: installed databases with their stored files, signature
 * records, descriptor groups, and INI entries. Each database step opens the database by joining
 * folder + name + ".dbo", so the folder text must end in a separator. Because StoreSignatureRecord
 * and SetDatabaseGroup open an existing database, WriteInstalledDatabase must have run first.
 * Storage failures become InstallationWriteError through Fail.
 */
#include "InstallationWriter.h"

#include <algorithm>
#include <system_error>

#include "Docfile.h"
#include "ProfileFile.h"
#include "StorageWriter.h"
#include "Text.h"

namespace {

// The message reads, for example, "cannot store readme.txt (status 5): " followed by the library's
// error text.
[[noreturn]] void Fail(std::u16string_view what, std::int32_t status, std::u16string_view detail) {
  throw InstallationWriteError(platform::ToUtf8(what) + " (status " + std::to_string(status) +
                               "): " + platform::ToUtf8(detail));
}

}  // namespace

void WriteInstalledDatabase(std::u16string_view folder, std::u16string_view name,
                            std::int32_t group, std::span<const FileToStore> files) {
  // The error_code form turns a failure into InstallationWriteError. A folder that already exists
  // is not an error.
  std::error_code error;
  std::filesystem::create_directories(platform::ToPath(folder), error);
  if (error) {
    throw InstallationWriteError("cannot create " + platform::ToUtf8(folder) + ": " +
                                 error.message());
  }
  std::u16string errorText;
  const std::int32_t created = CreateInstalledDatabase(folder, name, group, errorText);
  if (created != 0) Fail(u"cannot create database " + std::u16string(name), created, errorText);

  TDocFile document(std::u16string(folder) + std::u16string(name) + u".dbo", 0);
  if (document.GetStatus() != 0) {
    Fail(u"cannot open database " + std::u16string(name), document.GetStatus(),
         document.GetErrorText());
  }
  // Files are stored in the order given. The first failure throws and leaves the files stored
  // before it in place.
  for (const FileToStore& file : files) {
    const std::int32_t stored = StoreFile(document, file.Name, file.Bytes);
    if (stored != 0) Fail(u"cannot store " + file.Name, stored, document.GetErrorText());
  }
}

// Touches no disk. Names are lower-cased and then sorted by code unit, so the input order does not
// matter: "Lumb.PrintB.exe" sorts before "LumbDemo.dll" because '.' is below 'd'.
SignatureRecord SignatureRecordOf(std::u16string_view database, std::uint64_t sequence,
                                  std::span<const FileToStore> files, std::int32_t group) {
  SignatureRecord record;
  record.Database = database;
  record.Group = group;
  record.Sequence = sequence;
  for (const FileToStore& file : files) {
    record.Files.push_back(
        {platform::ToLowerAscii(file.Name), file.Bytes.size(), DigestOf(file.Bytes)});
  }
  std::sort(record.Files.begin(), record.Files.end(),
            [](const SignedFile& a, const SignedFile& b) { return a.Name < b.Name; });
  return record;
}

void StoreSignatureRecord(std::u16string_view folder, std::u16string_view name,
                          std::span<const std::uint8_t> bytes) {
  TDocFile document(std::u16string(folder) + std::u16string(name) + u".dbo", 0);
  // A failed open reports its own status and text instead of attempting the store.
  const std::int32_t stored = document.GetStatus() != 0
                                  ? document.GetStatus()
                                  : StoreFile(document, kSignatureRecordName, bytes);
  if (stored != 0) Fail(u"cannot store the signature record", stored, document.GetErrorText());
}

void SetDatabaseGroup(std::u16string_view folder, std::u16string_view name, std::int32_t group) {
  TDocFile document(std::u16string(folder) + std::u16string(name) + u".dbo", 0);
  DescriptorRecord descriptor;
  // The descriptor is copied, given the new group and written back, so its other fields stay as
  // they were read.
  document.CopyDescriptor(descriptor);
  descriptor.SetGroup(group);
  const std::int32_t stored =
      document.GetStatus() != 0 ? document.GetStatus() : StoreDescriptor(document, descriptor);
  if (stored != 0)
    Fail(u"cannot set the group of " + std::u16string(name), stored, document.GetErrorText());
}

void AddDatabaseToList(std::u16string_view listFile, std::u16string_view name,
                       const std::optional<std::u16string>& pathDb) {
  platform::ProfileFile list{std::u16string(listFile)};
  // Every listed database gets NoUpd set to "0". PathDb is written only when it is given.
  list.WriteString(name, u"NoUpd", u"0");
  if (pathDb) list.WriteString(name, u"PathDb", *pathDb);
}

void WriteFolderSettings(std::u16string_view settingsFile, std::u16string_view section,
                         std::u16string_view homePath, std::u16string_view tempPath) {
  platform::ProfileFile settings{std::u16string(settingsFile)};
  // Both keys are written by section, so calling this once per section adds one pair to each
  // section of the same file.
  settings.WriteString(section, u"HomePath", homePath);
  settings.WriteString(section, u"TempPath", tempPath);
}
