// The plain-name check with the join to a folder: a name the check accepts,
// joined to a folder, names a file directly inside that folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "Files.h"
#include "FuzzSupport.h"
#include "Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string name;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    name.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  if (!platform::IsPlainFileName(name)) return 0;

  const std::u16string folder = platform::FromPath(ScratchFolder());
  const std::filesystem::path joined = platform::ToPath(folder + name);
  const std::string narrow = joined.native();
  if (narrow.find('\0') != std::string::npos) std::abort();
  const std::filesystem::path normal = joined.lexically_normal();
  if (normal.parent_path() != ScratchFolder().lexically_normal().parent_path() ||
      normal.filename() == "." || normal.filename() == "..") {
    std::abort();
  }
  return 0;
}
