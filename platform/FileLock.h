// An exclusive lock on a lock file, held from Take until the object goes (or
// the process ends, however it ends): the writers of one installed database
// meet on the lock file beside it. Another process, or another FileLock of
// this one, that takes the same file waits or is told it is held. One thread
// uses an object.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class FileLock {
 public:
  enum class State { Locked, Held, Failed };  // Held: another holder has it

  // Opens the lock file, creating it empty and readable by all when missing
  // (it stays: a removed lock file would let two writers lock two files).
  // Nothing is locked yet.
  explicit FileLock(std::u16string_view path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock: at once, or with wait as soon as the holder lets it go.
  // Held only without wait; Failed with Reason() when the file could not be
  // opened or the system refused the lock.
  State Take(bool wait);
  // The system's text for the failure.
  const std::string& Reason() const { return FailureReason; }

 private:
#ifdef _WIN32
  void* Handle = nullptr;  // HANDLE, INVALID_HANDLE_VALUE when not open
#else
  int Descriptor = -1;
#endif
  std::string FailureReason;
};

}  // namespace platform
