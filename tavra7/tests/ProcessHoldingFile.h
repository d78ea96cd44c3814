// A child process that holds a file open as its standard input for the life of
// the object, so the file counts as in use (as a running program's file does
// on Windows) and cannot be deleted. The child is ended and reaped on
// destruction.
#pragma once

#include <sys/types.h>

#include <filesystem>

class ProcessHoldingFile {
 public:
  // Returns once the platform sees the file as in use.
  explicit ProcessHoldingFile(const std::filesystem::path& file);
  ~ProcessHoldingFile();
  ProcessHoldingFile(const ProcessHoldingFile&) = delete;
  ProcessHoldingFile& operator=(const ProcessHoldingFile&) = delete;

 private:
  pid_t Child = -1;
};
