// Sets or unsets environment variables for the life of the object and puts
// the old values back afterwards. For tests; the environment is process-wide,
// so not for tests that run threads.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // Sets each variable at once; nullopt unsets it.
  ScopedEnvironment(
      std::initializer_list<std::pair<std::string, std::optional<std::string>>> values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // nullopt unsets the variable.
  void Set(const std::string& name, const std::optional<std::string>& value);
  // The variables the user's home folder comes from: HOME on Linux, HOMEDRIVE
  // and HOMEPATH on Windows.
  void SetHomeFolder(const std::filesystem::path& folder);

 private:
  std::map<std::string, std::optional<std::string>> Saved;  // first old value of each
};
