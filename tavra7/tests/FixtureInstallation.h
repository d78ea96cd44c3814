// Real installations for the tests of Tavra7, written with the storage
// library's writing side: installed databases holding stored files (unsafe
// names included), the database list file and the settings file, plus a
// "loader" script that records the arguments it was started with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TestFiles.h"

struct FixtureFile {
  std::u16string Name;  // stored as given, lower-cased by the store
  std::string Content;
};

// Creates folder (ending in the separator) with its parents and in it the
// installed database `name` of the group, holding the files. Names that the
// store refuses are put record by record, as a damaged or hostile database
// would hold them. Fails the current test on any error.
void WriteFixtureDatabase(std::u16string_view folder, std::u16string_view name, std::int32_t group,
                          const std::vector<FixtureFile>& files);

// Appends the section `name` to the database list file; its databases lie in
// the default folder below the program folder.
void AddFixtureDatabaseToList(std::u16string_view listFile, std::u16string_view name);

// A "#!/bin/sh" loader that writes its arguments, one a line, into
// "<its own folder>/<argumentsFile>".
std::string ArgumentRecordingScript(std::string_view argumentsFile);
