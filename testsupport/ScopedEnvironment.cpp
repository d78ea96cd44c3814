/*
 * Implements ScopedEnvironment. Set saves the first old value of each name in Saved, then applies
 * the new one. The destructor writes every saved value back, unsetting the names that were absent.
 * SetHomeFolder goes through Set, so the home variables are restored too. Names and values are
 * UTF-8; on Windows they pass to the wide runtime as UTF-16.
 */
#include "ScopedEnvironment.h"

#include <stdlib.h>

#include "Environment.h"
#include "Text.h"

namespace {

void Apply(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // UTF-8 in, wide to the system; an empty value removes the variable there.
  const std::u16string wideName = platform::FromUtf8(name);
  // nullopt becomes an empty value, so on Windows it removes the variable as well.
  const std::u16string wideValue = platform::FromUtf8(value.value_or(""));
  _wputenv_s(reinterpret_cast<const wchar_t*>(wideName.c_str()),
             reinterpret_cast<const wchar_t*>(wideValue.c_str()));
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<std::string, std::optional<std::string>>> values) {
  for (const auto& [name, value] : values) Set(name, value);
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
  // Only the first Set of a name saves, so after Set to "a" then "b", destruction restores the
  // value from before "a".
  if (!Saved.contains(name)) {
    const std::optional<std::u16string> old =
        platform::GetEnvironmentVariable(platform::FromUtf8(name));
    Saved[name] = old ? std::optional<std::string>(platform::ToUtf8(*old)) : std::nullopt;
  }
  Apply(name, value);
}

void ScopedEnvironment::SetHomeFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
  // For example, C:/Users/t gives HOMEDRIVE "C:" and HOMEPATH "\Users\t", because make_preferred
  // turns each '/' into '\'.
  const std::string path = std::filesystem::path(folder).make_preferred().string();
  const std::filesystem::path drive = folder.root_name();
  Set("HOMEDRIVE", drive.string());
  Set("HOMEPATH", path.substr(drive.string().size()));
#else
  Set("HOME", folder.string());
#endif
}

ScopedEnvironment::~ScopedEnvironment() {
  // Each saved value is applied once, in the map's name order.
  for (const auto& [name, value] : Saved) Apply(name, value);
}
