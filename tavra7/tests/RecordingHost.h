// The bootstrap seam for tests: records every message, beep and program start
// (none is shown, sounded or started) and every file effect in call order,
// while the file effects themselves stay real.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "BootstrapHost.h"

class RecordingHost : public BootstrapHost {
 public:
  struct Message {
    std::u16string Title;
    std::u16string Text;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct Start {
    std::u16string File;
    std::u16string Parameters;
    friend bool operator==(const Start&, const Start&) = default;
  };

  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  void Beep(unsigned type) override;
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) override;
  bool ForceFolders(std::u16string_view path) override;
  bool ForceTempFolder(std::u16string_view path) override;
  bool RemoveFile(std::u16string_view path) override;
  bool RemoveFileNoOneHolds(std::u16string_view path) override;
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override;
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override;

  std::vector<Message> Messages;
  std::vector<unsigned> Beeps;
  std::vector<Start> Starts;
  // Every call, in order: "message", "beep", "start", "folder", "temp folder",
  // "remove", "save", "profile", "list", each with its path or file's name.
  std::vector<std::u16string> Calls;
  // When false, SaveFile records the save but writes nothing (a dry run).
  bool SaveFiles = true;
  // What StartProgram answers: the system's reason for a refused start, or nothing.
  std::optional<std::u16string> StartRefusal;
};
