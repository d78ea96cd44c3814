// The rotation of a log file, the same on every platform.
#include "LogFile.h"

#include <filesystem>
#include <system_error>

#include "Text.h"

namespace platform {

std::u16string RotatedLogPath(std::u16string_view path) {
  return std::u16string(path) + u".1";
}

LogFile::~LogFile() {
  Close();
}

bool LogFile::Open(std::u16string_view path, std::uint64_t rotateAt) {
  Close();
  const std::u16string file = NormalizeSeparators(path);
  if (!OpenForAppend(file)) return false;
  if (OpenFileSize() < rotateAt) return true;
  Close();
  // Looked at again: another process that logs may have rotated it meanwhile,
  // and its new file is not to replace the older generation.
  std::error_code error;
  if (std::filesystem::file_size(ToPath(file), error) >= rotateAt && !error) {
    std::filesystem::rename(ToPath(file), ToPath(RotatedLogPath(file)), error);
  }
  return OpenForAppend(file);
}

}  // namespace platform
