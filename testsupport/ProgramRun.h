// A real program started by a test: its own arguments, environment, working
// folder and standard error file; killed and reaped if it still runs when the
// object goes away. And the polling wait the end-to-end tests use instead of
// sleeps. Single-threaded test code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::chrono::seconds kPollLimit{60};

// Polls every interval until done() holds or the limit passes; true when it
// held. A benchmark that times what it waits for polls more often.
template <class Done>
bool PollUntil(Done done, std::chrono::steady_clock::duration limit = kPollLimit,
               std::chrono::steady_clock::duration interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// This process's environment with each NAME=value of `overrides` put in place
// of the variable of that name.
std::vector<std::string> InheritedEnvironmentWith(const std::vector<std::string>& overrides);

class ProgramRun {
 public:
  struct Setup {
    std::vector<std::string> Arguments;
    std::vector<std::string> Environment;  // the whole environment, NAME=value
    std::optional<std::filesystem::path> WorkingFolder;
    std::filesystem::path StandardError;  // created or truncated
    // Created or truncated; none: inherited on Linux, the null device on Windows.
    std::optional<std::filesystem::path> StandardOutput = {};
  };

  // Standard input is the null device. Started() tells whether the start
  // succeeded.
  ProgramRun(const std::filesystem::path& program, const Setup& setup);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

#ifdef _WIN32
  bool Started() const {
    return Process != nullptr;
  }
#else
  bool Started() const {
    return Child > 0;
  }
#endif
  // Once the program has ended by itself, polled up to kPollLimit: the wait
  // status on Linux, the exit code on Windows.
  std::optional<int> WaitForExit();
#ifdef _WIN32
  // A top-level window of this program (a HWND) of the window class, and of
  // the title when one is given; null when it shows none. Other programs'
  // windows, a test run beside this one included, are never taken.
  void* TopWindow(const wchar_t* windowClass, const wchar_t* title = nullptr) const;
#else
  // Sends the signal to the program while it runs.
  void Signal(int signal);
#endif

 private:
#ifdef _WIN32
  void* Process = nullptr;  // HANDLE of the started program
#else
  pid_t Child = -1;
#endif
  std::optional<int> ExitStatus;
};
