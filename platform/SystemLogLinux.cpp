// The system's log on Linux: syslog(3) of the C library, each line a message
// of the user facility, with the process id. Where the machine has no syslog
// socket (a container, a minimal system) nothing is sent: the library would
// try to connect anew for every line, and drop it.
#include <paths.h>
#include <syslog.h>
#include <unistd.h>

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

SystemLog::SystemLog() : Available(access(_PATH_LOG, W_OK) == 0) {
  if (Available) openlog(kTag, LOG_PID, LOG_USER);
}

SystemLog::~SystemLog() {
  if (Available) closelog();
}

void SystemLog::Write(LogSeverity severity, std::string_view line) {
  if (!Available) return;
  syslog(PriorityOf(severity), "%.*s", static_cast<int>(line.size()), line.data());
}

void SystemLog::Report() {}

}  // namespace platform
