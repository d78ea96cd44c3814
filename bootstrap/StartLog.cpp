/*
 * Builds each start-log line from the program and its version, the milliseconds since
 * construction, a severity mark and the printable step, and sends that line to the system log. The
 * file copy also carries the local time and the process id. File lines gather in Waiting until the
 * log file opens, so lines from before the home folder exists reach the file with the first Write
 * that opens it.
 */
#include "StartLog.h"

#include <cstdio>
#include <ctime>

#include "Environment.h"
#include "Text.h"
#include "VyrVersion.h"

namespace {

// "2025-06-01 10:15:02.123", local time.
std::string LocalTimeText(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part below one second: 5123 ms since the epoch gives 123.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Stays empty if localtime yields null, so the line then shows only the milliseconds, such as
  // ".123".
  char text[32] = "";
  if (const std::tm* local = std::localtime(&seconds)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  char withMilliseconds[40];
  // %03d pads to three digits: 7 ms becomes ".007".
  std::snprintf(withMilliseconds, sizeof withMilliseconds, "%s.%03d", text,
                static_cast<int>(milliseconds));
  return withMilliseconds;
}

const char* SeverityMark(platform::LogSeverity severity) {
  switch (severity) {
    case platform::LogSeverity::Information:
      return "";
    case platform::LogSeverity::Warning:
      return "warning: ";
    case platform::LogSeverity::Error:
      return "error: ";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// "[<id>]". Built by appending: GCC 12 flags "[" + a temporary string with a
// false -Wrestrict.
std::string ProcessText() {
  std::string text = "[";
  text += std::to_string(platform::ProcessId());
  text += ']';
  return text;
}

}  // namespace

std::string MillisecondsText(double milliseconds) {
  char text[32];
  // One decimal, rounded: 1.84 gives "1.8".
  std::snprintf(text, sizeof text, "%.1f", milliseconds);
  return text;
}

StartLog::StartLog(std::u16string_view program, std::u16string_view homeDir)
    : Program(platform::Printable(program) + " " + kVyrVersion),
      Path(std::u16string(homeDir) + std::u16string(kStartLogFileName)),
      Process(ProcessText()),
      Began(std::chrono::steady_clock::now()) {}

double StartLog::Elapsed() const {
  // A steady clock, so a change of the wall clock during the start does not alter elapsed times.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Began)
      .count();
}

void StartLog::Write(platform::LogSeverity severity, std::u16string_view step) {
  const std::string text = Program + " +" + MillisecondsText(Elapsed()) +
                           " ms: " + SeverityMark(severity) + platform::Printable(step);
  System.Write(severity, text);
  // Appended before the open is tried, so a failed open keeps this line with the earlier ones for
  // the next Write.
  Waiting += LocalTimeText(std::chrono::system_clock::now()) + " " + Process + " " + text + "\n";
  // The home folder may be made by a step still to come.
  if (!File.IsOpen() && !File.Open(Path, kStartLogRotateAt)) return;
  File.Append(Waiting);
  Waiting.clear();
}
