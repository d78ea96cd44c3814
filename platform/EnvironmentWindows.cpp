// The environment on Windows: HOMEDRIVE + HOMEPATH, TEMP (else the system's
// temporary path), the module file name as the executable path.
#include <cwchar>

#include "Environment.h"
#include "Text.h"
#include "WindowsApi.h"

namespace platform {

namespace {

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string Narrow(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string ValueOrEmpty(std::u16string_view name) {
  return GetEnvironmentVariable(name).value_or(std::u16string());
}

}  // namespace

std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) {
  const wchar_t* value = _wgetenv(Wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return Narrow(value);
}

std::u16string UserHomeFolder() {
  return ValueOrEmpty(u"HOMEDRIVE") + ValueOrEmpty(u"HOMEPATH");
}

std::u16string UserTempFolder() {
  std::u16string temp = ValueOrEmpty(u"TEMP");
  if (temp.empty()) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    temp = Narrow(std::wstring_view(buffer, length <= MAX_PATH ? length : 0));
  }
  return NormalizeSeparators(temp);
}

// TEMP is the user's own here: no folder under /tmp stands in for it.
std::u16string UserPrivateTmpFolder() {
  return {};
}

std::u16string FindProgramOnPath(std::u16string_view name) {
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = SearchPathW(nullptr, Wide(name).c_str(), L".exe",
                                     static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0) return {};
    if (length < found.size()) return Narrow(std::wstring_view(found.data(), length));
    found.resize(length);
  }
}

// The module file name is the executable path here, as invoked under any role
// name: a copy of the program under another name is another file.
void SetInvocationPath(const char*) {}

std::u16string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Narrow(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(ToUtf8(Narrow(arguments[i])));
  LocalFree(arguments);
  return texts;
}

unsigned long ProcessId() {
  return GetCurrentProcessId();
}

}  // namespace platform
