// Files that go with the process when a signal ends it (an interrupt, a
// termination, the terminal hanging up) before they are dropped: a writer's
// temporary files then leave with it. A kill that cannot be caught leaves
// them, and so does every end on Windows, where this does nothing; the next
// writer removes those. One object at a time in a process, used by one thread.
#pragma once

#include <string_view>

namespace platform {

class InterruptCleanup {
 public:
  // Up to this many files at once.
  static constexpr int kMaxFiles = 4;

  InterruptCleanup();
  // Drops the files and gives the signals their former handling back.
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // The file is removed if such a signal arrives from now on. False when no
  // room is left or the path is too long to keep.
  bool Add(std::u16string_view path);
  // None of the files is removed any more.
  void DropAll();
};

}  // namespace platform
