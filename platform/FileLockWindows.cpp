// FileLock on Windows: LockFileEx on the first byte of the lock file, opened
// with every sharing mode so that the file itself never stands in anyone's way.
#include "FileLock.h"
#include "Text.h"
#include "WindowsApi.h"

namespace platform {

std::optional<FileLock> FileLock::Take(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  const std::u16string normalized = NormalizeSeparators(path);
  const std::wstring native(normalized.begin(), normalized.end());
  const HANDLE file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  OVERLAPPED start{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start)) {
    CloseHandle(file);
    return std::nullopt;
  }
  return FileLock(reinterpret_cast<std::intptr_t>(file));
}

// Closing the handle releases the lock.
void FileLock::Release() {
  if (Handle != -1) CloseHandle(reinterpret_cast<HANDLE>(Handle));
  Handle = -1;
}

}  // namespace platform
