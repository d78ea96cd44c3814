// What tells one state of a file from another without reading it: its size,
// its modification and change times and its identity on its volume. A file
// written anew, replaced by a rename, or touched back to an old modification
// time shows another stamp; a time can stay the same only for a change within
// the file system's timestamp step (see the racy rule where stamps are
// trusted). Plain values; the functions are safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileStamp {
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  // nanoseconds since 1970-01-01 UTC
  std::int64_t Changed = 0;   // of the file's metadata or content, the same clock
  // Linux: the inode number (not the device, which network file systems do not
  // keep stable); Windows: the volume serial number and the file id. Digits
  // and lower-case letters only.
  std::string Identity;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at path (links followed), taken on a handle
// opened for it, which makes a network file system ask its server anew.
// Nothing when the file is missing or not a regular file, or when the system
// gives no change time or no identity for it.
std::optional<FileStamp> StampOfFile(std::u16string_view path);

// The present moment on the clock of the stamps' times.
std::int64_t StampClockNow();

}  // namespace platform
