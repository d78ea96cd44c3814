// Files and folders on Linux: POSIX calls, folders private to the user,
// saves through an unnamed (or else a named) temporary file renamed over the
// target, and the search for temporary files that interrupted saves left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "Environment.h"
#include "Files.h"
#include "NewPrivateFile.h"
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

// True when the entry exists as a symlink or belongs to another user.
bool IsLinkOrOthers(const std::string& path) {
  struct stat info {};
  if (path.empty() || lstat(path.c_str(), &info) != 0) return false;
  return S_ISLNK(info.st_mode) || info.st_uid != geteuid();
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

// fsync unless the save need not be flushed; false (errno set) when it fails.
bool Flush(int fd, SaveDurability durability) {
  return durability == SaveDurability::Unflushed || fsync(fd) == 0;
}

// The file's folder with its separator ("" for a bare name) and its name.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A temporary name of the save's pattern for the target's name, with the
// random part still "XXXXXX" (mkstemp's template).
std::string TemporaryTemplate(const std::string& folder, const std::string& name) {
  return folder + "." + name + ToUtf8(kSaveTemporaryMark) + "XXXXXX";
}

// The template with its "XXXXXX" replaced by random letters and digits.
std::string RandomTemporaryName(std::string name) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (std::size_t at = name.size() - 6; at < name.size(); ++at)
    name[at] = kAlphabet[pick(generator)];
  return name;
}

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : Fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (Fd >= 0) close(Fd);
  }
  int Get() const { return Fd; }

 private:
  int Fd;
};

// Linux only: the bytes go to an unnamed file of the folder (O_TMPFILE), which
// vanishes with its descriptor if the process dies; once complete and synced
// it is linked under a temporary name through /proc/self/fd and renamed over
// the target, so the replacement stays atomic. False, with nothing left
// behind, when the kernel, the file system or /proc offer no such file or a
// step fails.
bool SaveThroughUnnamedFile(const std::string& folder, const std::string& name,
                            const std::string& target, mode_t mode,
                            std::span<const std::uint8_t> bytes, SaveDurability durability) {
  std::string temporary;
  {
    const Descriptor file(
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.Get() < 0) return false;
    if (fchmod(file.Get(), mode) != 0 || !WriteAll(file.Get(), bytes) ||
        !Flush(file.Get(), durability)) {
      return false;
    }
    const std::string handle = "/proc/self/fd/" + std::to_string(file.Get());
    constexpr int kNameAttempts = 16;
    for (int attempt = 0; attempt < kNameAttempts && temporary.empty(); ++attempt) {
      const std::string candidate = RandomTemporaryName(TemporaryTemplate(folder, name));
      if (linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary = candidate;
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (temporary.empty()) return false;
  }
  // Renamed only once closed: a program under the target's name that is
  // still open for writing cannot be started ("Text file busy").
  if (rename(temporary.c_str(), target.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

// The bytes go to a named temporary file of the folder, renamed over the
// target; every failure removes it. 0, or the errno of the failure.
int SaveThroughNamedFile(const std::string& folder, const std::string& name,
                         const std::string& target, mode_t mode,
                         std::span<const std::uint8_t> bytes, SaveDurability durability) {
  // A hidden name in the same folder, so the rename never crosses file systems.
  TemporaryFile temporary(TemporaryTemplate(folder, name));
  if (temporary.Fd() < 0) return errno;
  // fsync before the rename: after a crash the target holds either the old
  // bytes or all of the new ones, never an empty or partial file.
  if (fchmod(temporary.Fd(), mode) != 0 || !WriteAll(temporary.Fd(), bytes) ||
      !Flush(temporary.Fd(), durability) || !temporary.Close()) {
    return errno;
  }
  if (rename(temporary.Path().c_str(), target.c_str()) != 0) return errno;
  temporary.Release();
  return 0;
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
  const std::string target = WithoutTrailingSeparators(NativePath(path));
  if (IsLinkOrOthers(target)) return true;
  // The user's own folder under /tmp is as exposed as a folder in it.
  const std::string own = ToUtf8(UserPrivateTmpFolder());
  return target.starts_with(own + "/") && IsLinkOrOthers(own);
}

bool ForceTempFolder(std::u16string_view path) {
  if (IsUnsafeTempFolder(path) || !ForceFolders(path)) return false;
  // Checked again: the folder may have been planted while it was being made.
  return !IsUnsafeTempFolder(path);
}

void SaveFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes,
                        SaveDurability durability) {
  const std::string target = NativePath(path);
  const auto [folder, name] = SplitFolder(target);
  const auto fail = [&](int error) {
    throw PlatformError("Cannot create file \"" + ToUtf8(path) + "\". " + ErrorText(error));
  };
  if (name.empty()) fail(EISDIR);

  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                          ? (old.st_mode & 07777)
                          : kNewFileMode;
  if (SaveThroughUnnamedFile(folder, name, target, mode, bytes, durability)) return;
  // No unnamed files here, or a step failed: the named route, which also
  // gives the reason of a failure.
  const int error = SaveThroughNamedFile(folder, name, target, mode, bytes, durability);
  if (error != 0) fail(error);
}

bool ReadRegularFileOfSize(std::u16string_view path, std::uint64_t size,
                           std::span<std::uint8_t> block,
                           const std::function<void(std::span<const std::uint8_t>)>& onBlock) {
  if (path.empty() || block.empty()) return false;
  const Descriptor file(
      open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != size) {
    return false;
  }
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(file.Get(), block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return total == size;
    total += static_cast<std::uint64_t>(got);
    onBlock(block.first(static_cast<std::size_t>(got)));
  }
}

std::optional<std::string> MakeFileDurable(std::u16string_view path) {
  const Descriptor file(open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0 || fsync(file.Get()) != 0) return ErrorText(errno);
  return std::nullopt;
}

std::optional<std::string> MoveIntoPlace(std::u16string_view from, std::u16string_view to,
                                         bool replace) {
  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  if (replace) {
    if (rename(source.c_str(), target.c_str()) != 0) return ErrorText(errno);
  } else if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without RENAME_NOREPLACE: a hard link is refused just as
    // atomically when the target exists.
    if (errno != EINVAL || link(source.c_str(), target.c_str()) != 0) return ErrorText(errno);
    unlink(source.c_str());
  }
  const std::string folder = SplitFolder(target).first;
  const Descriptor listing(
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.Get() >= 0) fsync(listing.Get());
  return std::nullopt;
}

std::optional<NewFileFailure> WriteNewPrivateFile(std::u16string_view path,
                                                  std::span<const std::uint8_t> bytes) {
  const std::string file = NativePath(path);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return NewFileFailure{false, errno == EEXIST, ErrorText(errno)};
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (written && closed) return std::nullopt;
  const int error = written ? errno : writeError;
  unlink(file.c_str());
  return NewFileFailure{true, false, ErrorText(error)};
}

std::vector<std::u16string> FindLeftTemporaryFiles(std::u16string_view folder,
                                                   std::chrono::system_clock::time_point before) {
  std::string native = NativePath(folder);
  if (!native.empty() && native.back() != '/') native += '/';
  std::vector<std::u16string> found;
  DIR* listing = opendir(native.empty() ? "." : native.c_str());
  if (listing == nullptr) return found;
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(listing)) {
    const std::u16string name = FromUtf8(entry->d_name);
    struct stat info {};
    if (!IsSaveTemporaryName(name) ||
        fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != user) {
      continue;
    }
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (changed < before) found.push_back(FromUtf8(native) + name);
  }
  closedir(listing);
  return found;
}

}  // namespace platform
