// The parts of Files.h that are the same on every platform: the file-name
// check and the whole-file read through the standard library.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Files.h"
#include "Text.h"

namespace platform {

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u".." || !IsWellFormedUtf16(name)) return false;
  for (const char16_t unit : name) {
    if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(std::u16string_view path) {
  const std::filesystem::path file = ToPath(NormalizeSeparators(path));
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                  std::istreambuf_iterator<char>());
  if (stream.bad()) return std::nullopt;
  return bytes;
}

}  // namespace platform
