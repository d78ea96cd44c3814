// Which files the running processes of this user execute or map, as a running
// program and its loaded libraries: on Windows such a file cannot be deleted,
// and the bootstraps rely on that. A file merely held open is not in use.
// One FilesInUse object serves one run: its first question takes one look at
// the running processes, which answers every later question. Not thread-safe:
// one thread asks.
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class FilesInUse {
 public:
  FilesInUse();
  ~FilesInUse();
  FilesInUse(const FilesInUse&) = delete;
  FilesInUse& operator=(const FilesInUse&) = delete;

  // True when a running process of this user executed or mapped the file when
  // the look was taken (the file found by identity, not name).
  bool Uses(std::u16string_view path);

  // Deletes the file unless it is in use; false when it was not deleted
  // (missing, a folder, in use). A file that no process of any user holds at
  // this moment (IsFileFreeNow) is deleted without the look, before any process
  // can take it into use. A file that the look found unused but that a process
  // has begun to execute since still counts as in use.
  bool Remove(std::u16string_view path);

 private:
  struct Look;
  std::unique_ptr<Look> Taken;  // made by the first question
};

}  // namespace platform
