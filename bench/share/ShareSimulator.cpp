// A file server on a network, simulated: a read-only FUSE mirror of a folder
// that answers every request after a round trip, carries the bytes of every
// read over one link of a set bandwidth that all readers share, and keeps no
// data cache on the client's side (direct I/O), so that every read a program
// makes crosses the "network"; attributes and names are cached for a second,
// as SMB and NFS clients do by default. It counts the requests, the bytes
// read and the distinct bytes read (each byte once, however often), per file;
// the virtual file "/.counters" in the mount gives them as text,
// "<name> TAB <count>" lines, then a line per file (reading it costs nothing
// and counts nothing).
//
// Usage: vyr-share-simulator SOURCE MOUNTPOINT ROUND_TRIP_US MEGABITS_PER_S
// Runs in the foreground until unmounted or sent SIGTERM or SIGINT.
#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCountersName = "/.counters";

// Distinct bytes are counted in units of this many.
constexpr std::uint64_t kDistinctUnit = 512;

struct FileCount {
  std::uint64_t Reads = 0;
  std::uint64_t Bytes = 0;
  std::vector<bool> Read;  // per unit of the file: read at least once
  std::uint64_t Distinct = 0;

  void Add(std::uint64_t offset, std::uint64_t bytes) {
    ++Reads;
    Bytes += bytes;
    if (bytes == 0) return;
    const std::uint64_t last = (offset + bytes - 1) / kDistinctUnit;
    if (Read.size() <= last) Read.resize(last + 1);
    for (std::uint64_t unit = offset / kDistinctUnit; unit <= last; ++unit) {
      if (!Read[unit]) Distinct += kDistinctUnit;
      Read[unit] = true;
    }
  }
};

struct Share {
  std::string Source;
  Clock::duration RoundTrip{};
  double BytesPerSecond = 0;

  std::mutex Lock;
  Clock::time_point LinkFreeAt{};  // when the link has carried everything asked of it
  std::map<std::string, std::uint64_t> Requests;  // by kind
  std::map<std::string, FileCount> Files;

  // One request: its round trip, and the bytes it carries over the shared link
  // after whatever the link still carries for others.
  void Answer(const char* kind, const char* path, std::size_t bytes = 0, std::uint64_t offset = 0) {
    Clock::time_point done;
    {
      const std::lock_guard<std::mutex> guard(Lock);
      ++Requests[kind];
      if (std::strcmp(kind, "read") == 0) Files[path].Add(offset, bytes);
      const Clock::time_point start = std::max(Clock::now() + RoundTrip / 2, LinkFreeAt);
      LinkFreeAt = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(bytes / BytesPerSecond));
      done = LinkFreeAt + RoundTrip / 2;
    }
    std::this_thread::sleep_until(done);
  }

  std::string CountersText() {
    const std::lock_guard<std::mutex> guard(Lock);
    std::uint64_t reads = 0;
    std::uint64_t bytes = 0;
    std::uint64_t distinct = 0;
    std::uint64_t requests = 0;
    std::string text;
    for (const auto& [kind, count] : Requests) {
      requests += count;
      text += "request\t" + kind + "\t" + std::to_string(count) + "\n";
    }
    std::string files;
    for (const auto& [path, count] : Files) {
      reads += count.Reads;
      bytes += count.Bytes;
      distinct += count.Distinct;
      files += "file\t" + path + "\t" + std::to_string(count.Reads) + "\t" +
               std::to_string(count.Bytes) + "\t" + std::to_string(count.Distinct) + "\n";
    }
    return "requests\t" + std::to_string(requests) + "\nreads\t" + std::to_string(reads) +
           "\nbytes\t" + std::to_string(bytes) + "\ndistinct\t" + std::to_string(distinct) + "\n" +
           text + files;
  }

  std::string Real(const char* path) const { return Source + path; }
};

Share* TheShare() {
  return static_cast<Share*>(fuse_get_context()->private_data);
}

bool IsCounters(const char* path) {
  return std::strcmp(path, kCountersName) == 0;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->attr_timeout = 1;
  config->entry_timeout = 1;
  config->negative_timeout = 1;
  config->use_ino = 1;  // the source's inode numbers: stable across mounts, as a server's are
  connection->max_readahead = 0;
  return fuse_get_context()->private_data;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
  if (IsCounters(path)) {
    *info = {};
    info->st_mode = S_IFREG | 0444;
    info->st_nlink = 1;
    info->st_size = 1 << 20;
    return 0;
  }
  Share* share = TheShare();
  share->Answer("getattr", path);
  return lstat(share->Real(path).c_str(), info) == 0 ? 0 : -errno;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  Share* share = TheShare();
  share->Answer("readdir", path);
  DIR* folder = opendir(share->Real(path).c_str());
  if (folder == nullptr) return -errno;
  while (const dirent* entry = readdir(folder)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(folder);
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  file->direct_io = 1;
  if (IsCounters(path)) {
    file->fh = static_cast<std::uint64_t>(-1);
    return 0;
  }
  Share* share = TheShare();
  share->Answer("open", path);
  const int fd = open(share->Real(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
  Share* share = TheShare();
  if (IsCounters(path)) {
    const std::string text = share->CountersText();
    if (static_cast<std::size_t>(offset) >= text.size()) return 0;
    const std::size_t count = std::min(size, text.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, text.data() + offset, count);
    return static_cast<int>(count);
  }
  const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
  if (got < 0) return -errno;
  share->Answer("read", path, static_cast<std::size_t>(got), static_cast<std::uint64_t>(offset));
  return static_cast<int>(got);
}

int Release(const char* path, fuse_file_info* file) {
  if (IsCounters(path)) return 0;
  TheShare()->Answer("release", path);
  close(static_cast<int>(file->fh));
  return 0;
}

int StatFs(const char* path, struct statvfs* info) {
  Share* share = TheShare();
  share->Answer("statfs", path);
  return statvfs(share->Real(path).c_str(), info) == 0 ? 0 : -errno;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT ROUND_TRIP_US MEGABITS_PER_S\n", argv[0]);
    return 2;
  }
  Share share;
  share.Source = argv[1];
  while (share.Source.size() > 1 && share.Source.back() == '/') share.Source.pop_back();
  share.RoundTrip = std::chrono::microseconds(std::stoll(argv[3]));
  share.BytesPerSecond = std::stod(argv[4]) * 1e6 / 8;

  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;
  operations.statfs = StatFs;
  // Read-only, and readable by every user (the tests run programs as other
  // users too).
  char* fuseArguments[] = {argv[0], const_cast<char*>("-o"),
                           const_cast<char*>("ro,allow_other,default_permissions")};
  fuse_args arguments = FUSE_ARGS_INIT(3, fuseArguments);
  fuse* mount = fuse_new(&arguments, &operations, sizeof operations, &share);
  if (mount == nullptr) return 1;
  int status = 1;
  if (fuse_mount(mount, argv[2]) == 0) {
    if (fuse_set_signal_handlers(fuse_get_session(mount)) == 0) {
      fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, 16);
      status = fuse_loop_mt(mount, loop) == 0 ? 0 : 1;
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(fuse_get_session(mount));
    }
    fuse_unmount(mount);
  }
  fuse_destroy(mount);
  return status;
}
