#include "ScopedEnvironment.h"

#include <stdlib.h>

namespace {

void Apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<std::string, std::optional<std::string>>> values) {
  for (const auto& [name, value] : values) Set(name, value);
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
  if (!Saved.contains(name)) {
    const char* old = getenv(name.c_str());
    Saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  Apply(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : Saved) Apply(name, value);
}
