// The system's log, for administrators: syslog(3) on Linux, which the journal
// takes where it runs (tag "vyr": journalctl -t vyr), and the Application
// event log on Windows (source "Vyr"). Nothing here fails its caller: where
// the system's log cannot be written, nothing is (a machine without a syslog
// socket; Wine, whose event log only pretends). One thread uses an object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogSeverity { Information, Warning, Error };

class SystemLog {
 public:
  SystemLog();
  // Reports what is pending, as Report does.
  ~SystemLog();
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  // One line of UTF-8 text: on Linux a message of its own at once; on
  // Windows a line of the event that Report writes.
  void Write(LogSeverity severity, std::string_view line);
  // On Windows the lines written since the last Report as one event, of the
  // highest severity among them: an event per start, not per step. On Linux
  // nothing is pending.
  void Report();

 private:
  bool Available = true;  // Linux: the machine has a syslog socket
  std::string PendingText;
  LogSeverity PendingSeverity = LogSeverity::Information;
};

}  // namespace platform
