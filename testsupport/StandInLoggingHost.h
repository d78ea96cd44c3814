// The programs' host (LoggingHost: real file effects, the start log) with a
// stand-in desktop and program start, for tests that read the start log a
// bootstrap writes: boxes and beeps go nowhere, and a start answers what the
// test sets. Header-only; tests alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LoggingHost.h"

class StandInLoggingHost : public LoggingHost {
 public:
  void Beep(unsigned) override {}
  // What a program start answers: the system's reason for a refusal, or nothing.
  std::optional<std::u16string> StartRefusal;

 protected:
  void ShowBox(std::u16string_view, std::u16string_view) override {}
  std::optional<std::u16string> StartProgramNow(std::u16string_view, std::u16string_view) override {
    return StartRefusal;
  }
};
