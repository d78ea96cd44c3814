// The stamps of an installed database's three files, taken together: before
// the database is opened, compared with those the extraction manifest
// recorded (a database unchanged since is not read again), and compared again
// before anything read from it is saved (a database that another program
// changed meanwhile is read anew). Plain values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FileStamp.h"

// 2 s: the coarsest timestamp step in use (FAT, and SMB and NFS servers, may
// keep 1 to 2 s). A stamp is trusted only when its times are older than the
// moment it was recorded by more than this: a file changed again within one
// step of the recording could show the same times.
inline constexpr std::int64_t kCoarsestTimestampStep = 2'000'000'000;

// True when the stamp's times lie safely before the moment it was recorded:
// older by more than kCoarsestTimestampStep, so never in its future (a server
// clock ahead of this one).
bool IsSettled(const platform::FileStamp& stamp, std::int64_t recordedAt);

struct DatabaseStamps {
  std::u16string DocumentFile;  // "<folder><name>.dbo", as the database is opened
  // The document, ids and dictionary files, in that order; none for a file
  // that could not be stamped.
  std::array<std::optional<platform::FileStamp>, 3> Files;

  bool IsComplete() const;
  bool operator==(const DatabaseStamps&) const = default;
};

// Stamps the files of the database `name` in `folder` (used as given, as
// TDbClass does).
DatabaseStamps StampDatabase(std::u16string_view folder, std::u16string_view name);

// The same database's files stamped now.
DatabaseStamps StampAgain(const DatabaseStamps& before);

// True when the document file, the one whose records are read, still shows
// the stamp it showed in `before` (or still none).
bool DocumentFileUnchanged(const DatabaseStamps& before);
