// A log file on Windows: a handle with append access alone, which the system
// writes at the end of the file whoever else writes it; shared for reading,
// writing and deletion, so that another start can rotate the file meanwhile.
// Handles are not inherited by the programs the shell starts.
#include "LogFile.h"
#include "WindowsApi.h"

namespace platform {

bool LogFile::OpenForAppend(const std::u16string& path) {
  const std::wstring wide(path.begin(), path.end());
  HANDLE handle = CreateFileW(wide.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  return Handle != nullptr;
}

std::uint64_t LogFile::OpenFileSize() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(Handle, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

void LogFile::Close() {
  if (Handle != nullptr) CloseHandle(Handle);
  Handle = nullptr;
}

bool LogFile::IsOpen() const {
  return Handle != nullptr;
}

bool LogFile::Append(std::string_view bytes) {
  if (Handle == nullptr) return false;
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(Handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace platform
