/*
 * Maps the canonical path of each added database document file to its label. A call resolves every
 * entry of /proc/self/fd and returns the label of the first descriptor whose link target was
 * added, or none.
 */
#include "OpenDatabaseProbe.h"

#include <filesystem>
#include <system_error>

#include "Text.h"

namespace fs = std::filesystem;

void OpenDatabaseProbe::Add(const std::u16string& docFile, const std::string& label) {
  std::error_code error;
  // A path that cannot be made canonical, such as a missing file, is never added and so is never
  // reported.
  const fs::path canonical = fs::canonical(platform::ToPath(docFile), error);
  if (!error) Labels.emplace(canonical.string(), label);
}

std::optional<std::string> OpenDatabaseProbe::operator()() const {
  if (Labels.empty()) return std::nullopt;
  std::error_code error;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    const auto found = Labels.find(fs::read_symlink(it->path(), ignored).string());
    if (found != Labels.end()) return found->second;
  }
  return std::nullopt;
}
