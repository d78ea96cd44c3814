#include "TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "Text.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vyr-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Root = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make folders read-only on purpose; give them back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(Root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(Root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(Root, ignored);
}

std::u16string TempDir::Folder() const {
  std::u16string folder = platform::FromPath(Root);
  platform::AppendSeparatorIfMissing(folder);
  return folder;
}
