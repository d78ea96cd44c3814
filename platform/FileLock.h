// An exclusive lock on a lock file, held while the object lives: processes
// that take the same lock file's lock run one after the other, on this machine
// and, where the file system passes locks on, on others. A process that ends
// or dies releases its lock. Move-only; one thread uses an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class FileLock {
 public:
  // Creates the lock file when it is missing (for the user alone; it is never
  // deleted, so that every process locks the same file) and waits for the
  // lock. Nothing when the file cannot be created or opened, or not locked.
  static std::optional<FileLock> Take(std::u16string_view path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : Handle(handle) {}
  void Release();

  // The open lock file: a descriptor on Linux, a HANDLE on Windows; -1 for none.
  std::intptr_t Handle = -1;
};

}  // namespace platform
