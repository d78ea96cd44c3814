// The signal handlers on Linux: the paths live in fixed static buffers, so
// that the handler only calls unlink and raise, both safe in a handler.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "InterruptCleanup.h"
#include "Text.h"

namespace platform {

namespace {

constexpr std::array<int, 3> kEndingSignals{SIGINT, SIGTERM, SIGHUP};

char RemovedPaths[InterruptCleanup::kMaxFiles][PATH_MAX];
volatile sig_atomic_t RemovedCount = 0;
struct sigaction FormerActions[kEndingSignals.size()];

void RemoveAndEnd(int signal) {
  for (sig_atomic_t i = 0; i < RemovedCount; ++i) unlink(RemovedPaths[i]);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Holds the ending signals back while the list changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &Former);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &Former, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t Former;
};

}  // namespace

InterruptCleanup::InterruptCleanup() {
  const SignalsHeld held;
  RemovedCount = 0;
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &action, &FormerActions[i]);
    // A signal ignored on purpose (nohup) stays ignored: it ends nothing.
    if (FormerActions[i].sa_handler == SIG_IGN) {
      sigaction(kEndingSignals[i], &FormerActions[i], nullptr);
    }
  }
}

InterruptCleanup::~InterruptCleanup() {
  const SignalsHeld held;
  RemovedCount = 0;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &FormerActions[i], nullptr);
  }
}

bool InterruptCleanup::Add(std::u16string_view path) {
  const std::string native = ToUtf8(NormalizeSeparators(path));
  if (RemovedCount >= kMaxFiles || native.size() >= PATH_MAX) return false;
  const SignalsHeld held;
  std::memcpy(RemovedPaths[RemovedCount], native.c_str(), native.size() + 1);
  RemovedCount = RemovedCount + 1;
  return true;
}

void InterruptCleanup::DropAll() {
  const SignalsHeld held;
  RemovedCount = 0;
}

}  // namespace platform
