// Sets an environment variable for the life of the object and puts the old
// value (or its absence) back afterwards. Process-wide: single-threaded tests.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : Name(std::move(name)) {
    if (const char* old = getenv(Name.c_str())) Old = old;
    setenv(Name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (Old) {
      setenv(Name.c_str(), Old->c_str(), 1);
    } else {
      unsetenv(Name.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string Name;
  std::optional<std::string> Old;
};
