#include "LeftTemporaryFiles.h"

#include <chrono>
#include <string>

#include "BootstrapHost.h"
#include "Files.h"

namespace {

// Covers the coarse clock of file times: a file written after the call never
// looks older than this before it.
constexpr std::chrono::seconds kMoment{2};

}  // namespace

void RemoveLeftTemporaryFiles(BootstrapHost& host, std::u16string_view homeDir) {
  const auto before = std::chrono::system_clock::now() - kMoment;
  for (const std::u16string& path : platform::FindLeftTemporaryFiles(homeDir, before)) {
    host.RemoveFileNoOneHolds(path);
  }
}
