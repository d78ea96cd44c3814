// The start log, for administrators: the lines of one start of a program,
// written as they come to the file "Vyr.log" in the program's home folder
// (rotated to "Vyr.log.1" once it holds 256 KiB, so it keeps the last starts
// in at most about 512 KiB) and to the system's log (platform/SystemLog.h).
// A line, in the file:
//   2025-06-01 10:15:02.123 [4242] Vyr6 1.0 +1.8 ms: wrote …/abc.dll: not extracted before
// the local time, the process id, the program as it runs and the version of
// its build, the time since the start, and the step; a warning or an error
// says so ("error: " before the step). Nothing here raises or fails the
// start: lines wait while the home folder is not there yet, and are lost
// where the file cannot be written (a full or read-only home folder).
// Single-threaded, like the bootstraps.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "LogFile.h"
#include "SystemLog.h"

inline constexpr std::u16string_view kStartLogFileName = u"Vyr.log";
inline constexpr std::uint64_t kStartLogRotateAt = 256 * 1024;

class StartLog {
 public:
  // program: the name the program runs as; homeDir ends in the separator.
  StartLog(std::u16string_view program, std::u16string_view homeDir);
  StartLog(const StartLog&) = delete;
  StartLog& operator=(const StartLog&) = delete;

  void Write(platform::LogSeverity severity, std::u16string_view step);
  // Milliseconds since the log began.
  double Elapsed() const;

 private:
  std::string Program;  // "<program> <version>"
  std::u16string Path;
  std::string Process;  // "[<id>]"
  std::chrono::steady_clock::time_point Began;
  platform::LogFile File;
  std::string Waiting;  // lines the file could not take yet
  platform::SystemLog System;
};

// The elapsed milliseconds as the lines show them: "1.8".
std::string MillisecondsText(double milliseconds);
