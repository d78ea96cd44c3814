// File stamps on Linux: fstat on a descriptor opened for reading (an open is
// where NFS and SMB clients check the server's attributes again).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "FileStamp.h"
#include "Text.h"

namespace platform {

namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<FileStamp> StampOfFile(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  const std::string file = ToUtf8(NormalizeSeparators(path));
  // Non-blocking and without a controlling terminal: whatever the name turns
  // out to be, the open neither waits nor acts.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  const bool stated = fstat(fd, &info) == 0;
  close(fd);
  if (!stated || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim),
                   Nanoseconds(info.st_ctim), std::to_string(info.st_ino)};
}

std::int64_t StampClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace platform
