// ProgramRun on Windows: CreateProcessW with a command line quoted by the
// rules the child's runtime splits it with, a whole environment block, the
// null device as standard input and output, and a file as standard error.
#include <string_view>

#include "ProgramRun.h"
#include "Text.h"
#include "WindowsApi.h"

namespace {

// wchar_t is 16 bits on Windows, so the UTF-16 units copy one to one.
std::wstring Wide(const std::string& utf8) {
  const std::u16string text = platform::FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

// For example, "PATH=x" gives "PATH".
std::string VariableName(const std::string& entry) {
  return entry.substr(0, entry.find('=', 1));  // "=C:=C:\..." entries keep their first "="
}

// One argument as the command-line rules read it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t unit : argument) {
    if (unit == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += unit;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The handles must be inheritable because CreateProcessW below passes bInheritHandles TRUE. Delete
// sharing lets a test remove the files while the child still writes them.
HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A top-level window of a process of a class, and of a title when one is given.
struct WindowSearch {
  DWORD ProcessId;
  const wchar_t* WindowClass;
  const wchar_t* Title;
  HWND Found = nullptr;
};

// EnumWindows's callback: stops at the window sought.
BOOL CALLBACK TakeWindowIfSought(HWND window, LPARAM parameter) {
  // parameter carries the WindowSearch that TopWindow passes to EnumWindows.
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[256] = {};
  // Returning TRUE makes EnumWindows go on to the next window; windows of other processes are
  // skipped by the id check before any text is read.
  if (owner != search.ProcessId || GetClassNameW(window, text, 256) == 0 ||
      std::wstring_view(text) != search.WindowClass) {
    return TRUE;
  }
  if (search.Title != nullptr) {
    // Titles longer than 255 units are cut, so they never equal a longer Title.
    GetWindowTextW(window, text, 256);
    if (std::wstring_view(text) != search.Title) return TRUE;
  }
  search.Found = window;
  // Returning FALSE stops the enumeration, so Found is the first match.
  return FALSE;
}

}  // namespace

std::vector<std::string> InheritedEnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> environment = overrides;
  // The block holds NAME=value strings, each ended by a null, with an empty string at the end; the
  // loop steps past each terminator.
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring_view wide(entry);
    const std::string text = platform::ToUtf8(std::u16string(wide.begin(), wide.end()));
    bool overridden = false;
    for (const std::string& override : overrides) {
      overridden = overridden || VariableName(override) == VariableName(text);
    }
    if (!overridden) environment.push_back(text);
  }
  // The block is freed only after every entry has been copied out.
  FreeEnvironmentStringsW(block);
  return environment;
}

ProgramRun::ProgramRun(const std::filesystem::path& program, const Setup& setup) {
  // The program path is quoted as well, since the child reads it back as its first argument.
  std::wstring commandLine = Quoted(program.wstring());
  for (const std::string& argument : setup.Arguments) commandLine += L" " + Quoted(Wide(argument));
  std::wstring environment;
  // Each entry is followed by a null, and one more null ends the block; CREATE_UNICODE_ENVIRONMENT
  // below marks the block as wide.
  for (const std::string& entry : setup.Environment) environment += Wide(entry) + L'\0';
  environment += L'\0';

  // One handle to NUL serves as standard input and, when no StandardOutput is given, as standard
  // output too.
  const HANDLE nul = OpenInheritable(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  const HANDLE error = OpenInheritable(setup.StandardError.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE output = setup.StandardOutput ? OpenInheritable(setup.StandardOutput->wstring(),
                                                               GENERIC_WRITE, CREATE_ALWAYS)
                                             : nul;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION started{};
  // folder outlives the call, so its c_str stays valid for CreateProcessW.
  const std::wstring folder = setup.WorkingFolder ? setup.WorkingFolder->wstring() : L"";
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(),
                     setup.WorkingFolder ? folder.c_str() : nullptr, &startup, &started)) {
    // Only the process handle is kept, for WaitForExit, TopWindow and the destructor.
    CloseHandle(started.hThread);
    Process = started.hProcess;
  }
  // The child holds its own inherited copies, so closing the parent's copies here lets the files
  // be released when the child ends. The output != nul test keeps the shared NUL handle from being
  // closed twice.
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  if (output != nul && output != INVALID_HANDLE_VALUE) CloseHandle(output);
}

ProgramRun::~ProgramRun() {
  if (Process == nullptr) return;
  if (!ExitStatus) {
    // Terminate and wait only when WaitForExit has not already seen the child end.
    TerminateProcess(Process, 1);
    WaitForSingleObject(Process, INFINITE);
  }
  CloseHandle(Process);
}

void* ProgramRun::TopWindow(const wchar_t* windowClass, const wchar_t* title) const {
  if (Process == nullptr) return nullptr;
  // GetProcessId ties the search to this child, so matching windows of other processes are never
  // taken.
  WindowSearch search{GetProcessId(Process), windowClass, title};
  EnumWindows(&TakeWindowIfSought, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::optional<int> ProgramRun::WaitForExit() {
  if (Process == nullptr) return std::nullopt;
  PollUntil([this] {
    DWORD code = 0;
    // A zero timeout only tests whether the process has ended; the exit code is read only after it
    // has.
    if (WaitForSingleObject(Process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(Process, &code)) {
      ExitStatus = static_cast<int>(code);
    }
    return ExitStatus.has_value();
  });
  return ExitStatus;
}
