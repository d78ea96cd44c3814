// INI files on disk: any file content, then one write. A write that the file
// accepts must read back as written, names with blanks around them and lone
// surrogates (accepted in UTF-16 files only) included.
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

  // Every write accepted reads back: names match trimmed, the value is trimmed.
  const platform::ProfileFile reread(platform::FromPath(path));
  if (reread.ReadString(section, key, u"\x1F<absent>") != Trimmed(value)) std::abort();
  return 0;
}
