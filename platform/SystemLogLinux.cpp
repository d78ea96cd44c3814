// The system's log on Linux: syslog(3) of the C library, each line a message
// of the user facility, with the process id. Without a listening syslog
// socket the library drops the message (no console fallback is asked for).
#include <syslog.h>

#include "SystemLog.h"

namespace platform {

namespace {

constexpr char kTag[] = "vyr";

int PriorityOf(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Information:
      return LOG_INFO;
    case LogSeverity::Warning:
      return LOG_WARNING;
    case LogSeverity::Error:
      return LOG_ERR;
  }
  return LOG_INFO;
}

}  // namespace

SystemLog::SystemLog() {
  openlog(kTag, LOG_PID, LOG_USER);
}

SystemLog::~SystemLog() {
  closelog();
}

void SystemLog::Write(LogSeverity severity, std::string_view line) {
  syslog(PriorityOf(severity), "%.*s", static_cast<int>(line.size()), line.data());
}

void SystemLog::Report() {}

}  // namespace platform
