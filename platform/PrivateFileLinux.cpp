// Whether a file is its owner's alone, by its mode bits.
#include <sys/stat.h>

#include <cstdio>

#include "NewPrivateFile.h"
#include "Text.h"

namespace platform {

std::optional<std::string> WhyNotPrivate(std::u16string_view path) {
  struct stat info {};
  if (stat(ToUtf8(NormalizeSeparators(path)).c_str(), &info) != 0 || (info.st_mode & 077) == 0) {
    return std::nullopt;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "its mode " + std::string(mode) + " lets others than its owner in";
}

}  // namespace platform
