// The share simulator (vyr-share-simulator) mounted over a folder for as long
// as the object lives, and its counters: for the share benchmark and the
// end-to-end test that reads a database across it. Mounting needs /dev/fuse
// and root (or fusermount3). Single-threaded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

class ShareMount {
 public:
  struct Link {
    std::chrono::microseconds RoundTrip;
    double Megabits;  // per second, shared by every reader
  };
  struct Counters {
    std::uint64_t Requests = 0;
    std::uint64_t Reads = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Distinct = 0;  // bytes read at least once
    Counters operator-(const Counters& before) const;
  };

  // Mounts source at mountPoint (made when missing) and waits until the mount
  // answers; Mounted() tells whether it does.
  ShareMount(const std::filesystem::path& simulator, const std::filesystem::path& source,
             const std::filesystem::path& mountPoint, Link link);
  // Unmounts and waits for the simulator to end.
  ~ShareMount();
  ShareMount(const ShareMount&) = delete;
  ShareMount& operator=(const ShareMount&) = delete;

  bool Mounted() const { return IsMounted; }
  // Counted since the mount.
  Counters Read() const;
  // Why a mount cannot be tried here (no /dev/fuse, not root); empty when it can.
  static std::string WhyNotPossible();

 private:
  std::filesystem::path MountPoint;
  pid_t Simulator = -1;
  bool IsMounted = false;
};
