/*
 * Runs the share simulator as a child process over a mount point for the object's lifetime, polls
 * until its counters file shows up, then lets callers read the counters. Destruction stops the
 * child with SIGTERM and reaps it. Read parses the first lines of the counters file, and
 * subtracting an earlier reading from a later one gives what the mount served in between.
 */
#include "ShareMount.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCounters = ".counters";

}  // namespace

// Subtracts field by field. The fields are unsigned, so before has to be an earlier reading of the
// same mount.
ShareMount::Counters ShareMount::Counters::operator-(const Counters& before) const {
  return {Requests - before.Requests, Reads - before.Reads, Bytes - before.Bytes,
          Distinct - before.Distinct};
}

std::string ShareMount::WhyNotPossible() {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  if (geteuid() != 0) return "mounting needs root";
  return {};
}

ShareMount::ShareMount(const fs::path& simulator, const fs::path& source,
                       const fs::path& mountPoint, Link link)
    : MountPoint(mountPoint) {
  fs::create_directories(mountPoint);
  const std::string roundTrip = std::to_string(link.RoundTrip.count());
  const std::string megabits = std::to_string(link.Megabits);
  Simulator = fork();
  if (Simulator == 0) {
    execl(simulator.c_str(), simulator.c_str(), source.c_str(), mountPoint.c_str(),
          roundTrip.c_str(), megabits.c_str(), static_cast<char*>(nullptr));
    // The child only reaches this line when exec failed; the exit code 127 lets the parent's poll
    // see it end.
    _exit(127);
  }
  // A failed fork leaves Simulator negative and IsMounted false, so Mounted() reports false and
  // the destructor does nothing.
  if (Simulator < 0) return;
  // Mounted once the counters file answers.
  for (int wait = 0; wait < 200 && !IsMounted; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::error_code error;
    IsMounted = fs::exists(mountPoint / kCounters, error);
    // A simulator that already ended, for example because the mount was refused, is reaped here;
    // Simulator becomes -1 so the destructor never signals that pid.
    if (waitpid(Simulator, nullptr, WNOHANG) == Simulator) {
      Simulator = -1;
      return;
    }
  }
}

ShareMount::~ShareMount() {
  // Simulator is -1 after a failed fork or an early exit that was already reaped, and 0 only
  // inside the child.
  if (Simulator <= 0) return;
  kill(Simulator, SIGTERM);
  waitpid(Simulator, nullptr, 0);
}

ShareMount::Counters ShareMount::Read() const {
  std::ifstream in(MountPoint / kCounters);
  Counters counters;
  // "<name> TAB <count>" lines first.
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    // Stops at the first line without exactly one tab, so only the leading name/count lines are
    // parsed and the later multi-tab lines are left unread.
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) break;
    const std::string name = line.substr(0, tab);
    // std::stoull throws when the text after the tab is not a number.
    const std::uint64_t value = std::stoull(line.substr(tab + 1));
    if (name == "requests") counters.Requests = value;
    if (name == "reads") counters.Reads = value;
    if (name == "bytes") counters.Bytes = value;
    if (name == "distinct") counters.Distinct = value;
  }
  return counters;
}
