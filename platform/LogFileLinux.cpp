// A log file on Linux: a descriptor in append mode, closed on exec, so that
// each write lands at the end whoever else writes the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LogFile.h"
#include "Text.h"

namespace platform {

namespace {

constexpr mode_t kLogFileMode = 0600;

}  // namespace

bool LogFile::OpenForAppend(const std::u16string& path) {
  Descriptor = open(ToUtf8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY,
                    kLogFileMode);
  return Descriptor >= 0;
}

std::uint64_t LogFile::OpenFileSize() const {
  struct stat status {};
  return fstat(Descriptor, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

void LogFile::Close() {
  if (Descriptor >= 0) close(Descriptor);
  Descriptor = -1;
}

bool LogFile::IsOpen() const {
  return Descriptor >= 0;
}

bool LogFile::Append(std::string_view bytes) {
  if (Descriptor < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = write(Descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace platform
