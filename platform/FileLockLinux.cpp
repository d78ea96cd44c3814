// The lock on Linux: flock on the lock file, which the kernel releases with
// the last descriptor, so a killed writer never leaves it taken. flock works on
// a descriptor open for reading alone, so a lock file that another
// administrator created still locks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "FileLock.h"
#include "Text.h"

namespace platform {

namespace {

constexpr mode_t kLockFileMode = 0644;

// The lock file open for reading and writing, else for reading; -1 with errno.
int OpenLockFile(const std::string& path) {
  const int created = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kLockFileMode);
  if (created >= 0) {
    fchmod(created, kLockFileMode);  // readable by all, whatever the umask
    return created;
  }
  if (errno != EEXIST) return -1;
  const int existing = open(path.c_str(), O_RDWR | O_CLOEXEC);
  return existing >= 0 ? existing : open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

FileLock::FileLock(std::u16string_view path) {
  Descriptor = OpenLockFile(ToUtf8(NormalizeSeparators(path)));
  if (Descriptor < 0) FailureReason = std::system_category().message(errno);
}

FileLock::~FileLock() {
  if (Descriptor >= 0) close(Descriptor);
}

FileLock::State FileLock::Take(bool wait) {
  if (Descriptor < 0) return State::Failed;
  while (flock(Descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return State::Held;
    FailureReason = std::system_category().message(errno);
    return State::Failed;
  }
  return State::Locked;
}

}  // namespace platform
