// The lock on Windows: LockFileEx on the first byte of the lock file, which
// the system releases with the handle, so a killed writer never leaves it
// taken. The file is shared for reading, writing and deletion, so that the
// lock, not the sharing mode, decides who waits.
#include "FileLock.h"
#include "Text.h"
#include "WindowsApi.h"
#include "WindowsErrorText.h"

namespace platform {

FileLock::FileLock(std::u16string_view path) {
  const std::u16string native = NormalizeSeparators(path);
  const std::wstring wide(native.begin(), native.end());
  Handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) {
    // Another administrator's lock file that this one may only read still locks.
    Handle = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (Handle == INVALID_HANDLE_VALUE) FailureReason = WindowsErrorText(GetLastError());
}

FileLock::~FileLock() {
  if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
}

FileLock::State FileLock::Take(bool wait) {
  if (Handle == INVALID_HANDLE_VALUE) return State::Failed;
  OVERLAPPED whole{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(Handle, flags, 0, 1, 0, &whole)) return State::Locked;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return State::Held;
  FailureReason = WindowsErrorText(error);
  return State::Failed;
}

}  // namespace platform
