#include "SystemLog.h"

#include <gtest/gtest.h>

#include <string>

// Whether a line reaches the journal or the event log is the system's
// business; what is tested here is that writing never fails the caller,
// wherever no system log listens (this machine, Wine) and for any text.
TEST(SystemLogTest, WritingNeverFailsTheCaller) {
  platform::SystemLog log;
  for (const platform::LogSeverity severity :
       {platform::LogSeverity::Information, platform::LogSeverity::Warning,
        platform::LogSeverity::Error}) {
    log.Write(severity, "Vyr6 1.0: a line with %s and %n in it");
    log.Write(severity, std::string(100000, 'x'));
    log.Write(severity, "");
  }
  log.Report();
  log.Report();
  log.Write(platform::LogSeverity::Information, "reported when the log goes");
}
