// The bootstrap seam for `vyrdb check`: a dry run. It writes, deletes, creates
// and starts nothing; it records what the real run would do as lines of text
// ("would ...") and keeps a pretend state of the files and folders it would
// have changed, so that later questions of the bootstrap are answered as the
// real run would answer them. Single-threaded, like the bootstraps.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BootstrapHost.h"

class DryRunHost : public BootstrapHost {
 public:
  // The last group-1 database the bootstrap opened: the one that served when
  // the bootstrap found one. Lines recorded while a database is open are
  // headed by "from the database <name> (<folder>):".
  const std::optional<std::string>& LastSource() const { return LastSeenSource; }

  // What the real run would do, in order, as UTF-8 lines.
  const std::vector<std::string>& Events() const { return Lines; }
  // The start the real run would make, if any.
  bool WouldStart() const { return Started; }
  // The last message box the real run would show ("<title>: <text>"), or empty.
  const std::string& LastMessage() const { return Message; }
  // The files a warm start would keep as they are (the extraction manifest
  // vouches for them, by their stamps or after a check of their content), and
  // the files the run would write, each once, in order.
  const std::vector<std::string>& KeptFiles() const { return Kept; }
  const std::vector<std::string>& WrittenFiles() const { return Written; }

  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  void Beep(unsigned type) override;
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) override;

  bool FolderExists(std::u16string_view path) override;
  bool ForceFolders(std::u16string_view path) override;
  bool ForceTempFolder(std::u16string_view path) override;
  bool FileExists(std::u16string_view path) override;
  bool IsFileInUse(std::u16string_view path) override;
  bool RemoveFile(std::u16string_view path) override;
  // A dry run deletes nothing either way.
  bool RemoveFileNoOneHolds(std::u16string_view path) override { return RemoveFile(path); }
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override;
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override;
  bool UpdateBookkeeping(std::u16string_view path,
                         const std::function<std::string(std::string_view)>& update) override;
  void FileChecked(std::u16string_view path, FileFinding finding, std::u16string_view why) override;
  void DatabaseExamined(const DbEntry& entry, const TDbClass& database) override;
  void DatabaseReleased(const DbEntry& entry) override;
  void Refused(std::u16string_view what, std::u16string_view why) override;

 private:
  enum class PretendFile { Deleted, Written };

  void Record(std::string line);
  // Adds path to the files written, unless it is there already.
  void NoteWritten(const std::string& path);
  // Records "would write <what>", or "would replace <what>" when the line
  // before deleted the same file.
  void RecordWrite(const std::string& path, const std::string& what);
  bool PretendFolderExists(const std::string& key) const;
  // Whether the real run could create a file at path (its folder exists, no
  // folder stands in its place); the reason when it could not.
  bool CanCreateFile(const std::string& key, std::string& reason) const;
  bool CanCreateFolder(const std::string& key) const;

  std::vector<std::string> Lines;
  std::vector<std::string> Kept;
  std::vector<std::string> Written;
  std::map<std::string, PretendFile> Files;  // keyed by normalised UTF-8 path
  std::set<std::string> Folders;             // folders the real run would create
  std::string Message;
  bool Started = false;
  std::optional<std::string> CurrentSource;  // the database open now
  std::optional<std::string> HeadedSource;   // named by the latest header line
  std::optional<std::string> LastSeenSource;
};
