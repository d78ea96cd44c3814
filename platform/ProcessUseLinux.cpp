// IsFileInUse: on Windows a file that a running program executes or holds open
// cannot be deleted. Here the same question is answered from /proc, for the
// processes of this user, by device and inode (a name can be renamed or
// replaced; the identity cannot).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "Files.h"
#include "Text.h"

namespace platform {

namespace {

struct FileIdentity {
  dev_t Device;
  ino_t Inode;
};

bool SameFile(const std::string& path, const FileIdentity& file) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_dev == file.Device && info.st_ino == file.Inode;
}

bool IsProcessId(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// A line of /proc/PID/maps: "start-end perms offset major:minor inode path".
bool MapsLineIs(const std::string& line, const FileIdentity& file) {
  unsigned major = 0;
  unsigned minor = 0;
  std::uintmax_t inode = 0;
  if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %ju", &major, &minor, &inode) != 3) {
    return false;
  }
  return inode == file.Inode && makedev(major, minor) == file.Device;
}

bool MapsFile(const std::string& process, const FileIdentity& file) {
  std::ifstream maps(process + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (MapsLineIs(line, file)) return true;
  }
  return false;
}

bool HoldsOpen(const std::string& process, const FileIdentity& file) {
  const std::string fdFolder = process + "/fd";
  DIR* descriptors = opendir(fdFolder.c_str());
  if (descriptors == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(descriptors)) {
    if (IsProcessId(entry->d_name) && SameFile(fdFolder + "/" + entry->d_name, file)) {
      found = true;
      break;
    }
  }
  closedir(descriptors);
  return found;
}

bool ProcessUses(const std::string& process, const FileIdentity& file) {
  return SameFile(process + "/exe", file) || MapsFile(process, file) || HoldsOpen(process, file);
}

}  // namespace

bool IsFileInUse(std::u16string_view path) {
  struct stat info {};
  if (path.empty() || stat(ToUtf8(NormalizeSeparators(path)).c_str(), &info) != 0) return false;
  const FileIdentity file{info.st_dev, info.st_ino};
  const uid_t user = geteuid();

  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  bool inUse = false;
  while (const dirent* entry = readdir(processes)) {
    if (!IsProcessId(entry->d_name)) continue;
    const std::string process = std::string("/proc/") + entry->d_name;
    struct stat owner {};
    if (stat(process.c_str(), &owner) != 0 || owner.st_uid != user) continue;
    if (ProcessUses(process, file)) {
      inUse = true;
      break;
    }
  }
  closedir(processes);
  return inUse;
}

}  // namespace platform
