// The parts of Files.h that are the same on every platform: the file-name
// checks, the whole-file read and the folder listing through the standard
// library.
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CaseFold.h"
#include "Files.h"
#include "Text.h"

namespace platform {

namespace {

bool IsDeviceName(std::u16string_view stem) {
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (EqualIgnoringCase(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const std::u16string_view kind = stem.substr(0, 3);
  if (!EqualIgnoringCase(kind, u"COM") && !EqualIgnoringCase(kind, u"LPT")) return false;
  const char16_t number = stem[3];
  return (number >= u'0' && number <= u'9') || number == u'\u00B9' || number == u'\u00B2' ||
         number == u'\u00B3';
}

}  // namespace

bool IsNameWindowsMapsElsewhere(std::u16string_view name) {
  if (name.empty() || name.back() == u'.' || name.back() == u' ') return true;
  if (name.find_first_of(u"<>:\"|?*") != std::u16string_view::npos) return true;
  // The device is named by what comes before the first dot, blanks dropped.
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  return IsDeviceName(stem);
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u".." || !IsWellFormedUtf16(name)) return false;
  for (const char16_t unit : name) {
    if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') return false;
  }
  return true;
}

bool IsPlainFileNameHere(std::u16string_view name) {
  return IsPlainFileName(name) && !(kWindowsFileNames && IsNameWindowsMapsElsewhere(name));
}

bool IsSaveTemporaryName(std::u16string_view name) {
  constexpr std::size_t kRandomLength = 6;
  const std::size_t mark = name.rfind(kSaveTemporaryMark);
  // "." and at least one unit of the target's name before the mark.
  if (name.size() < 2 || name.front() != u'.' || mark == std::u16string_view::npos || mark < 2 ||
      name.size() != mark + kSaveTemporaryMark.size() + kRandomLength) {
    return false;
  }
  for (const char16_t unit : name.substr(mark + kSaveTemporaryMark.size())) {
    const bool letterOrDigit = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
                               (unit >= u'a' && unit <= u'z');
    if (!letterOrDigit) return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(std::u16string_view path,
                                                       std::string* whyNot) {
  const auto fail = [whyNot](std::string reason) -> std::optional<std::vector<std::uint8_t>> {
    if (whyNot) *whyNot = std::move(reason);
    return std::nullopt;
  };
  const std::filesystem::path file = ToPath(NormalizeSeparators(path));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error) return fail(error.message());
  if (std::filesystem::is_directory(status))
    return fail(std::make_error_code(std::errc::is_a_directory).message());
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  errno = 0;
  std::ifstream stream(file, std::ios::binary);
  // The stream keeps the system's error in errno, where it has one.
  if (!stream)
    return fail(errno != 0 ? std::generic_category().message(errno) : "cannot be opened");
  // Block by block into room for the size found first, which is only a hint:
  // the file may change while it is read.
  std::vector<std::uint8_t> bytes;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(size));
  std::array<char, 64 * 1024> block;
  while (stream) {
    stream.read(block.data(), block.size());
    bytes.insert(bytes.end(), block.begin(), block.begin() + stream.gcount());
  }
  if (stream.bad()) return fail(std::make_error_code(std::errc::io_error).message());
  return bytes;
}

std::optional<std::vector<std::u16string>> FileNamesIn(std::u16string_view folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(ToPath(NormalizeSeparators(folder)), error);
  std::vector<std::u16string> names;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::error_code statusError;
    const std::filesystem::file_status status = entries->symlink_status(statusError);
    if (statusError) return std::nullopt;
    if (!std::filesystem::is_directory(status))
      names.push_back(FromPath(entries->path().filename()));
  }
  if (error) return std::nullopt;
  return names;
}

}  // namespace platform
