// FileLock on Linux: flock on the lock file, which NFS clients pass to the
// server as a whole-file lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "FileLock.h"
#include "Text.h"

namespace platform {

std::optional<FileLock> FileLock::Take(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  const int fd = open(ToUtf8(NormalizeSeparators(path)).c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return std::nullopt;
  int locked = 0;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    close(fd);
    return std::nullopt;
  }
  return FileLock(fd);
}

// Closing the descriptor releases the lock.
void FileLock::Release() {
  if (Handle >= 0) close(static_cast<int>(Handle));
  Handle = -1;
}

}  // namespace platform
