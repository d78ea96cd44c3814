// The seam as the programs use it: the real file effects of BootstrapHost,
// the platform's program start, and, while a start runs (RunLoggedStart),
// every step a bootstrap tells of written to the start log (StartLog): the
// settings read, each database opened or passed over and why, which served,
// each file kept, written or not copied and why, the boxes shown, the program
// started or why not, and the times. The desktop (the box, the beep) is the
// view's: Qt (ui/) or Win32 (ui/win32/). Single-threaded, like the bootstraps.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "BootstrapHost.h"
#include "SystemLog.h"

class StartLog;

class LoggingHost : public BootstrapHost {
 public:
  LoggingHost();
  ~LoggingHost() override;

  // Logged, then shown by ShowBox.
  void ShowMessage(std::u16string_view title, std::u16string_view text) final;
  // Starts the program through StartProgramNow; the start, or the system's
  // refusal, logged.
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) final;

  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  bool HoldsProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override;
  bool HoldsDatabaseList(std::u16string_view path, const TOptionsDb& list) override;

  void FileChecked(std::u16string_view path, FileFinding finding, std::u16string_view why) override;
  void FileNotCopied(std::u16string_view path, std::u16string_view why) override;
  void DatabaseListRead(std::u16string_view path, TOptionsDb& list) override;
  void DatabaseExamined(const DbEntry& entry, const TDbClass& database) override;
  void DatabaseServed(const DbEntry& entry) override;
  void DatabaseReleased(const DbEntry& entry) override;
  void Refused(std::u16string_view what, std::u16string_view why) override;
  void StartBegun(const StartDescription& description) override;
  void StartEnded(std::u16string_view shownMessage, std::u16string_view error) override;

 protected:
  // The modal box with an OK button only and no icon.
  virtual void ShowBox(std::u16string_view title, std::u16string_view text) = 0;
  // The platform's program start (platform::StartProgram); tests start a
  // stand-in.
  virtual std::optional<std::u16string> StartProgramNow(std::u16string_view file,
                                                        std::u16string_view parameters);

 private:
  // A line of the start under way; nothing outside one.
  void Log(platform::LogSeverity severity, std::u16string_view step);

  // The database open now.
  struct OpenDatabase {
    std::u16string Name;
    double OpenedAt = 0;  // milliseconds into the start
    bool GroupOne = false;
    bool Served = false;
  };

  std::unique_ptr<StartLog> Start;
  std::optional<OpenDatabase> Current;
  std::u16string LastReleased;  // the database released last, to tell a second attempt
  bool ProgramStarted = false;
};
