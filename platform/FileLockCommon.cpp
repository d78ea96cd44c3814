// What FileLock does the same on every platform: handing the lock on.
#include <utility>

#include "FileLock.h"

namespace platform {

FileLock::FileLock(FileLock&& other) noexcept : Handle(std::exchange(other.Handle, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    Handle = std::exchange(other.Handle, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  Release();
}

}  // namespace platform
