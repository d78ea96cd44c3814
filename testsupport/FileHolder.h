// A child process that keeps a file in use until the object goes away: holding
// it open, mapping it, or executing it (the file must then be a program that
// keeps running with the given arguments, a copy of sleep for one). For tests
// of the in-use rule. The constructor returns once the child uses the file.
// On Windows, where a handle of any process keeps a file in use, the test's
// own process holds it open or mapped; only Execute starts a child.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A program that runs until it is killed, with the arguments that make it do
// so: a copy of it is what the tests run for FileHolder::Use::Execute.
// /bin/sleep on Linux; on Windows the test program itself, which sleeps from
// its start when FileHolder runs it.
struct SleeperProgram {
  std::filesystem::path File;
  std::vector<std::string> Arguments;
};
SleeperProgram Sleeper();

class FileHolder {
 public:
  enum class Use { Open, Map, Execute };

  // Throws std::runtime_error when the child cannot take the file. Map needs
  // a file that is not empty.
  FileHolder(const std::filesystem::path& file, Use use,
             const std::vector<std::string>& arguments = {});
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

 private:
  void Stop();  // kills and reaps the child, closes what was held

#ifdef _WIN32
  void* File = nullptr;     // HANDLE of the file held open or mapped
  void* View = nullptr;     // the mapped view
  void* Process = nullptr;  // HANDLE of the started program
#else
  pid_t Child = -1;
#endif
};

// The use that keeps a file from being deleted as a loaded library is kept:
// mapped on Linux; held open on Windows, by the system's own rule there (Wine
// lets a mapped file be deleted).
#ifdef _WIN32
inline constexpr FileHolder::Use kLoadedUse = FileHolder::Use::Open;
#else
inline constexpr FileHolder::Use kLoadedUse = FileHolder::Use::Map;
#endif
