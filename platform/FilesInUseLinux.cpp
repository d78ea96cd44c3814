// FilesInUse on Linux: the look is one pass over /proc that collects the
// identity (device, inode) of every file that a process of this user executes
// or maps, as a running program and its loaded libraries are, which Windows
// refuses to delete; a name can be renamed or replaced, the identity cannot.
// A file merely held open (by a backup, an indexer, another start hashing it)
// is not in use. Processes of other users are passed over: they cannot open
// files in the user's private home folder. Before any look, the kernel is
// asked for a write lease on the file, which it grants only while no process
// at all has the file open, mapped or executing: a free file needs no look.
// A look that also collects the files held open answers whether a file that
// may still be written (a save's temporary file) can go.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Files.h"
#include "FilesInUse.h"
#include "Text.h"

namespace platform {

namespace {

struct FileIdentity {
  dev_t Device;
  ino_t Inode;
  auto operator<=>(const FileIdentity&) const = default;
};

// A descriptor closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : Fd(fd) {}
  ~Descriptor() {
    if (Fd >= 0) close(Fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return Fd; }

 private:
  int Fd;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

std::string NativePath(std::u16string_view path) {
  return ToUtf8(NormalizeSeparators(path));
}

// Collects the identities while the look is taken; the text of each maps file
// passes through one reused buffer.
class ProcessWalk {
 public:
  ProcessWalk(std::vector<FileIdentity>& found, bool withOpenFiles)
      : Found(found), WithOpenFiles(withOpenFiles), Text(kBufferSize) {}

  void AddProcess(int process) {
    AddLinkTarget(process, "exe");
    AddMappedFiles(process);
    if (WithOpenFiles) AddOpenFiles(process);
  }

 private:
  // Long enough for the longest maps line (a path of PATH_MAX and the fields).
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void AddLinkTarget(int folder, const char* name) {
    struct stat info {};
    if (fstatat(folder, name, &info, 0) == 0) Found.push_back({info.st_dev, info.st_ino});
  }

  void AddOpenFiles(int process) {
    const int descriptors = openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptors < 0) return;
    const Directory listing(fdopendir(descriptors));
    if (!listing) {
      close(descriptors);
      return;
    }
    while (const dirent* entry = readdir(listing.get())) {
      if (IsNumber(entry->d_name)) AddLinkTarget(descriptors, entry->d_name);
    }
  }

  void AddMappedFiles(int process) {
    const Descriptor maps(openat(process, "maps", O_RDONLY | O_CLOEXEC));
    if (maps.Get() < 0) return;
    std::size_t held = 0;  // bytes of an unfinished line at the buffer's start
    for (;;) {
      const ssize_t got = read(maps.Get(), Text.data() + held, Text.size() - held);
      if (got <= 0) return;
      const char* const end = Text.data() + held + got;
      const char* line = Text.data();
      while (const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - line))) {
        AddMapsLine(line, newline);
        line = newline + 1;
      }
      held = end - line;
      if (held == Text.size()) return;  // not a maps line: nothing more to trust
      std::memmove(Text.data(), line, held);
    }
  }

  // "start-end perms offset major:minor inode path"; inode 0 maps no file.
  void AddMapsLine(const char* line, const char* end) {
    for (int field = 0; field < 3; ++field) {
      line = static_cast<const char*>(std::memchr(line, ' ', end - line));
      if (line == nullptr) return;
      ++line;
    }
    unsigned major = 0;
    unsigned minor = 0;
    std::uintmax_t inode = 0;
    auto parsed = std::from_chars(line, end, major, 16);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ':') return;
    parsed = std::from_chars(parsed.ptr + 1, end, minor, 16);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ') return;
    parsed = std::from_chars(parsed.ptr + 1, end, inode);
    if (parsed.ec != std::errc() || inode == 0) return;
    const FileIdentity file{makedev(major, minor), static_cast<ino_t>(inode)};
    // A mapped file has several areas in a row: keep it once.
    if (Found.empty() || Found.back() != file) Found.push_back(file);
  }

  std::vector<FileIdentity>& Found;
  bool WithOpenFiles;
  std::vector<char> Text;
};

// The processes are shared among a few threads: the look costs the kernel's
// work per process, which runs on every core at once.
unsigned WorkerCount(std::size_t processes) {
  constexpr unsigned kMostWorkers = 8;
  constexpr std::size_t kProcessesPerWorker = 64;
  const std::size_t wanted =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), kMostWorkers,
                             processes / kProcessesPerWorker + 1});
  return static_cast<unsigned>(wanted);
}

// A process's files are found only while it runs; one that ends during the
// look simply adds fewer. withOpenFiles: also the files they hold open.
std::vector<FileIdentity> LookAtProcesses(bool withOpenFiles) {
  const Directory processes(opendir("/proc"));
  if (!processes) return {};
  std::vector<std::string> names;
  while (const dirent* entry = readdir(processes.get())) {
    if (IsNumber(entry->d_name)) names.emplace_back(entry->d_name);
  }
  const int proc = dirfd(processes.get());
  const uid_t user = geteuid();
  const unsigned workers = WorkerCount(names.size());
  std::vector<std::vector<FileIdentity>> found(workers);
  const auto walk = [&](unsigned worker) {
    ProcessWalk walker(found[worker], withOpenFiles);
    for (std::size_t i = worker; i < names.size(); i += workers) {
      const Descriptor process(openat(proc, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      struct stat owner {};
      if (process.Get() < 0 || fstat(process.Get(), &owner) != 0 || owner.st_uid != user) continue;
      walker.AddProcess(process.Get());
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned worker = 1; worker < workers; ++worker) {
      try {
        helpers.emplace_back(walk, worker);
      } catch (const std::system_error&) {
        walk(worker);  // no thread to be had: this one does that share too
      }
    }
    walk(0);
  }
  std::vector<FileIdentity> all;
  for (const std::vector<FileIdentity>& part : found)
    all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The kernel refuses to open a file that a process executes for writing; this
// holds at the moment of asking, where the look may be older.
bool IsExecutedNow(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int opened = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return errno == ETXTBSY;
  close(opened);
  return false;
}

// A write lease on a file, held while the object lives: granted only while no
// other open file refers to the file (none open, mapped or executed by any
// process), and while it is held an open of the file by anyone waits until it
// ends. Not granted on a file the kernel cannot lease (a file system without
// leases, a file of another owner, leases turned off) or cannot be opened.
class FreeFileLease {
 public:
  explicit FreeFileLease(const std::string& file) : File(OpenRegular(file)) {
    // A process opening the file while the lease is held breaks it, which the
    // kernel signals to the holder: SIGURG, ignored unless handled, instead of
    // SIGIO, which would end this process.
    Granted = File.Get() >= 0 && fcntl(File.Get(), F_SETSIG, SIGURG) == 0 &&
              fcntl(File.Get(), F_SETLEASE, F_WRLCK) == 0;
  }
  // Closing the file ends the lease.
  ~FreeFileLease() = default;
  FreeFileLease(const FreeFileLease&) = delete;
  FreeFileLease& operator=(const FreeFileLease&) = delete;

  bool IsGranted() const { return Granted; }

 private:
  // Only a regular file is opened: opening a device or a pipe can act.
  static int OpenRegular(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const int opened = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened >= 0 && (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode))) {
      close(opened);
      return -1;
    }
    return opened;
  }

  Descriptor File;
  bool Granted = false;
};

}  // namespace

// The identities the look found, sorted.
struct FilesInUse::Look {
  std::vector<FileIdentity> Files;
};

FilesInUse::FilesInUse() = default;
FilesInUse::~FilesInUse() = default;

bool FilesInUse::Uses(std::u16string_view path) {
  struct stat info {};
  if (path.empty() || stat(NativePath(path).c_str(), &info) != 0) return false;
  if (!Taken) Taken = std::make_unique<Look>(Look{LookAtProcesses(false)});
  const std::vector<FileIdentity>& files = Taken->Files;
  return std::binary_search(files.begin(), files.end(), FileIdentity{info.st_dev, info.st_ino});
}

bool FilesInUse::Remove(std::u16string_view path) {
  if (path.empty()) return false;
  const std::string file = NativePath(path);
  {
    // Deleted under the lease, no process can have taken it into use since.
    const FreeFileLease lease(file);
    if (lease.IsGranted()) return unlink(file.c_str()) == 0;
  }
  return !Uses(path) && !IsExecutedNow(file) && unlink(file.c_str()) == 0;
}

bool IsFileFreeNow(std::u16string_view path) {
  return !path.empty() && FreeFileLease(NativePath(path)).IsGranted();
}

bool IsFileInUse(std::u16string_view path) {
  return !IsFileFreeNow(path) && FilesInUse().Uses(path);
}

bool RemoveFile(std::u16string_view path) {
  return FilesInUse().Remove(path);
}

bool RemoveFileNoOneHolds(std::u16string_view path) {
  if (path.empty()) return false;
  const std::string file = NativePath(path);
  {
    const FreeFileLease lease(file);
    if (lease.IsGranted()) return unlink(file.c_str()) == 0;
  }
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return false;
  const std::vector<FileIdentity> held = LookAtProcesses(true);
  return !std::binary_search(held.begin(), held.end(), FileIdentity{info.st_dev, info.st_ino}) &&
         unlink(file.c_str()) == 0;
}

}  // namespace platform
