// FileHolder on Windows: the file held open (no delete sharing) or mapped by
// this process, or executed by a started child.
#include <stdexcept>

#include "FileHolder.h"
#include "WindowsApi.h"

namespace {

constexpr wchar_t kSleeperVariable[] = L"VYR_TEST_SLEEPER";

// A copy of a test program run by FileHolder sleeps from its start until it is
// ended, instead of running its tests.
const bool kSleepsWhenAsked = [] {
  if (GetEnvironmentVariableW(kSleeperVariable, nullptr, 0) != 0) Sleep(INFINITE);
  return true;
}();

std::wstring QuotedCommandLine(const std::filesystem::path& file,
                               const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + file.wstring() + L"\"";
  for (const std::string& argument : arguments) {
    line += L" \"" + std::filesystem::path(argument).wstring() + L"\"";
  }
  return line;
}

}  // namespace

SleeperProgram Sleeper() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return {std::filesystem::path(path.substr(0, length)), {}};
    path.resize(path.size() * 2);
  }
}

FileHolder::FileHolder(const std::filesystem::path& file, Use use,
                       const std::vector<std::string>& arguments) {
  if (use == Use::Execute) {
    std::wstring commandLine = QuotedCommandLine(file, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    SetEnvironmentVariableW(kSleeperVariable, L"1");
    const bool created = CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                        0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableW(kSleeperVariable, nullptr);
    if (!created) throw std::runtime_error("the program could not start: " + file.string());
    CloseHandle(started.hThread);
    Process = started.hProcess;
    return;
  }
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + file.string());
  File = handle;
  if (use == Use::Map) {
    const HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    View = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping != nullptr) CloseHandle(mapping);  // the view keeps the mapping
    if (View == nullptr) {
      Stop();
      throw std::runtime_error("cannot map " + file.string());
    }
  }
}

FileHolder::~FileHolder() {
  Stop();
}

void FileHolder::Stop() {
  if (View != nullptr) UnmapViewOfFile(View);
  if (File != nullptr) CloseHandle(File);
  if (Process != nullptr) {
    TerminateProcess(Process, 1);
    WaitForSingleObject(Process, INFINITE);
    CloseHandle(Process);
  }
  View = File = Process = nullptr;
}
