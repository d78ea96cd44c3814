// A child process that keeps a file in use until the object goes away: holding
// it open, mapping it, or executing it (the file must then be a program that
// keeps running with the given arguments, a copy of sleep for one). For tests
// of the in-use rule. The constructor returns once the child uses the file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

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

  pid_t Pid() const { return Child; }

 private:
  void Stop();  // kills and reaps the child

  pid_t Child = -1;
};
