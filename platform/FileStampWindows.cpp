// File stamps on Windows: the file's basic, standard and id information on a
// handle opened for its attributes only, shared every way, so that the look
// never keeps another process from writing or deleting the file.
#include <cstdio>

#include "FileStamp.h"
#include "Text.h"
#include "WindowsApi.h"

namespace platform {

namespace {

// 100-nanosecond steps since 1601 to nanoseconds since 1970.
constexpr std::int64_t kEpochDifference = 116444736000000000;

std::int64_t Nanoseconds(std::int64_t fileTime) {
  return (fileTime - kEpochDifference) * 100;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The volume serial number and the file id: the 128-bit id where the file
// system gives it, else the 64-bit index of the older interface.
std::optional<std::string> IdentityOf(HANDLE handle) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 0; i < 8; ++i) {
      low |= static_cast<std::uint64_t>(id.FileId.Identifier[i]) << (8 * i);
      high |= static_cast<std::uint64_t>(id.FileId.Identifier[8 + i]) << (8 * i);
    }
    return Hex(id.VolumeSerialNumber) + Hex(high) + Hex(low);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return Hex(info.dwVolumeSerialNumber) +
         Hex((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

// Closes the handle when it goes.
struct HandleCloser {
  HANDLE Handle;
  ~HandleCloser() { CloseHandle(Handle); }
};

}  // namespace

std::optional<FileStamp> StampOfFile(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  const std::u16string normalized = NormalizeSeparators(path);
  const std::wstring native(normalized.begin(), normalized.end());
  const HANDLE handle = CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const HandleCloser closer{handle};
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      standard.Directory || basic.ChangeTime.QuadPart == 0) {
    return std::nullopt;
  }
  const std::optional<std::string> identity = IdentityOf(handle);
  if (!identity) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                   Nanoseconds(basic.LastWriteTime.QuadPart),
                   Nanoseconds(basic.ChangeTime.QuadPart), *identity};
}

std::int64_t StampClockNow() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return Nanoseconds((static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

}  // namespace platform
