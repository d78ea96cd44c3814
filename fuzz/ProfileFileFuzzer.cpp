// INI files on disk: any file content, then one write. A write that the file
// accepts must read back as written.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "PlatformError.h"
#include "ProfileFile.h"
#include "Text.h"

namespace {

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r';
}

bool HasSurroundingBlanks(std::u16string_view text) {
  return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

// True when no unit is half of a surrogate pair.
bool IsWellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::u16string section = input.TakeText16();
  const std::u16string key = input.TakeText16();
  const std::u16string value = input.TakeText16();
  const std::string_view content = input.Rest();

  const std::filesystem::path path = ScratchFolder() / "settings.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  platform::ProfileFile file(platform::FromPath(path));
  file.ReadSections();
  file.ReadString(section, key, u"");
  try {
    file.WriteString(section, key, value);
  } catch (const platform::PlatformError&) {
    return 0;  // refused names leave the file as it was
  }

  // Names with surrounding blanks and texts with lone surrogates are left out
  // of the read-back check: neither can be stored as given in every encoding.
  if (HasSurroundingBlanks(section) || HasSurroundingBlanks(key) || !IsWellFormed(section) ||
      !IsWellFormed(key) || !IsWellFormed(value)) {
    return 0;
  }
  const platform::ProfileFile reread(platform::FromPath(path));
  if (reread.ReadString(section, key, u"\x1F<absent>") != Trimmed(value)) std::abort();
  return 0;
}
