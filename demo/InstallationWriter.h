// Small steps that write an installation with the storage library's writing
// side and the platform's INI files: an installed database holding files, an
// entry of the database list file, a section of the installation settings file,
// a signature record.
// The demo installation, the launcher's tests and the admin tool build on them.
// Each step raises a std::runtime_error with a one-line reason on failure
// (InstallationWriteError, or platform::PlatformError from an INI write).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SignatureRecord.h"

class InstallationWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FileToStore {
  std::u16string Name;  // stored lower-cased
  std::vector<std::uint8_t> Bytes;
};

// Creates the folder (ending in the separator) with its parents and in it the
// installed database `name` of that group, holding the files.
void WriteInstalledDatabase(std::u16string_view folder, std::u16string_view name,
                            std::int32_t group, std::span<const FileToStore> files);

// Writes the descriptor record of the installed database `name` in folder
// anew, as the programs read it, with that group.
void SetDatabaseGroup(std::u16string_view folder, std::u16string_view name, std::int32_t group);

// Adds the section `name` to the database list file (created when missing); the
// database then lies in the default folder unless pathDb is given.
void AddDatabaseToList(std::u16string_view listFile, std::u16string_view name,
                       const std::optional<std::u16string>& pathDb = std::nullopt);

// Sets "HomePath" and "TempPath" in the section of the settings file.
void WriteFolderSettings(std::u16string_view settingsFile, std::u16string_view section,
                         std::u16string_view homePath, std::u16string_view tempPath);

// The signature record a publisher makes for these files of the database of
// that group: each under its lower-cased name with its size and hash, in
// record order.
SignatureRecord SignatureRecordOf(std::u16string_view database, std::uint64_t sequence,
                                  std::span<const FileToStore> files, std::int32_t group = 1);

// Stores bytes (a signed record, or damaged ones) as the signature record of
// the installed database `name` in folder.
void StoreSignatureRecord(std::u16string_view folder, std::u16string_view name,
                          std::span<const std::uint8_t> bytes);
