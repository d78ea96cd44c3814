// Files and folders on Linux: POSIX calls, folders private to the user,
// saves through a temporary file renamed over the target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "Files.h"
#include "PlatformError.h"
#include "Text.h"

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kNewFileMode = 0644;

std::string NativePath(std::u16string_view path) {
  return ToUtf8(NormalizeSeparators(path));
}

bool StatIs(const std::string& path, mode_t type) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// The path without trailing separators ("/" itself stays).
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ErrorText(int error) {
  return std::system_category().message(error);
}

// Closes the descriptor it holds and removes the temporary file unless
// released: every failure path of SaveFileAtomically leaves nothing behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern) : Name(std::move(pattern)) {
    Descriptor = mkstemp(Name.data());
    if (Descriptor < 0) Name.clear();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (Descriptor >= 0) close(Descriptor);
    if (!Name.empty()) unlink(Name.c_str());
  }

  int Fd() const { return Descriptor; }
  const std::string& Path() const { return Name; }
  // Closes the descriptor; false (errno set) when the close reports an error.
  bool Close() {
    const int fd = Descriptor;
    Descriptor = -1;
    return close(fd) == 0;
  }
  // The file now lives under another name: nothing to remove.
  void Release() { Name.clear(); }

 private:
  std::string Name;
  int Descriptor = -1;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The file's folder with its separator ("" for a bare name) and its name.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

bool FolderExists(std::u16string_view path) {
  return !path.empty() && StatIs(NativePath(path), S_IFDIR);
}

bool FileExists(std::u16string_view path) {
  struct stat info {};
  return !path.empty() && stat(NativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool ForceFolders(std::u16string_view path) {
  const std::string target = WithoutTrailingSeparators(NativePath(path));
  if (target.empty()) return false;
  // Each prefix ending before a separator, then the whole path.
  for (std::size_t end = target.find('/', 1);; end = target.find('/', end + 1)) {
    const std::string prefix = target.substr(0, end);
    if (mkdir(prefix.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  return StatIs(target, S_IFDIR);
}

bool IsUnsafeTempFolder(std::u16string_view path) {
  struct stat info {};
  const std::string target = WithoutTrailingSeparators(NativePath(path));
  if (target.empty() || lstat(target.c_str(), &info) != 0) return false;
  return S_ISLNK(info.st_mode) || info.st_uid != geteuid();
}

bool ForceTempFolder(std::u16string_view path) {
  if (IsUnsafeTempFolder(path) || !ForceFolders(path)) return false;
  // Checked again: the folder may have been planted while it was being made.
  return !IsUnsafeTempFolder(path);
}

void SaveFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes) {
  const std::string target = NativePath(path);
  const auto fail = [&](int error) {
    throw PlatformError("Cannot create file \"" + ToUtf8(path) + "\". " + ErrorText(error));
  };
  const auto [folder, name] = SplitFolder(target);
  if (name.empty()) fail(EISDIR);

  // A hidden name in the same folder, so the rename never crosses file systems.
  TemporaryFile temporary(folder + "." + name + ".XXXXXX");
  if (temporary.Fd() < 0) fail(errno);

  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                          ? (old.st_mode & 07777)
                          : kNewFileMode;
  // fsync before the rename: after a crash the target holds either the old
  // bytes or all of the new ones, never an empty or partial file.
  if (fchmod(temporary.Fd(), mode) != 0 || !WriteAll(temporary.Fd(), bytes) ||
      fsync(temporary.Fd()) != 0 || !temporary.Close()) {
    fail(errno);
  }
  if (rename(temporary.Path().c_str(), target.c_str()) != 0) fail(errno);
  temporary.Release();
}

}  // namespace platform
