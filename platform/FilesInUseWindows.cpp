// FilesInUse on Windows: the system answers every question itself (a file in
// use cannot be opened for deletion, nor deleted), so there is no look at the
// processes to take or to share.
#include "Files.h"
#include "FilesInUse.h"

namespace platform {

struct FilesInUse::Look {};

FilesInUse::FilesInUse() = default;
FilesInUse::~FilesInUse() = default;

bool FilesInUse::Uses(std::u16string_view path) {
  return IsFileInUse(path);
}

bool FilesInUse::Remove(std::u16string_view path) {
  return RemoveFile(path);
}

bool IsFileFreeNow(std::u16string_view) {
  return false;
}

// A file another process holds open without sharing its deletion cannot be
// deleted: the system's rule is this one.
bool RemoveFileNoOneHolds(std::u16string_view path) {
  return RemoveFile(path);
}

}  // namespace platform
