// The bootstrap seam for `vyrdb check`: a dry run. It writes, deletes, creates
// and starts nothing; it records what the real run would do as lines of text
// ("would ...") and keeps a pretend state of the files and folders it would
// have changed, so that later questions of the bootstrap are answered as the
// real run would answer them. Single-threaded, like the bootstraps.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BootstrapHost.h"

class DryRunHost : public BootstrapHost {
 public:
  // Names the database that is open while the bootstrap calls the host, if
  // any; the lines recorded then are headed by "from the database <name>:".
  using SourceProbe = std::function<std::optional<std::string>()>;
  void SetSourceProbe(SourceProbe probe) { Probe = std::move(probe); }
  // The database that was open at the last call of the host that found one open.
  const std::optional<std::string>& LastSource() const { return LastSeenSource; }

  // What the real run would do, in order, as UTF-8 lines.
  const std::vector<std::string>& Events() const { return Lines; }
  // The start the real run would make, if any.
  bool WouldStart() const { return Started; }
  // The last message box the real run would show ("<title>: <text>"), or empty.
  const std::string& LastMessage() const { return Message; }

  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  void Beep(unsigned type) override;
  void StartProgram(std::u16string_view file, std::u16string_view parameters) override;

  bool FolderExists(std::u16string_view path) override;
  bool ForceFolders(std::u16string_view path) override;
  bool ForceTempFolder(std::u16string_view path) override;
  bool FileExists(std::u16string_view path) override;
  bool RemoveFile(std::u16string_view path) override;
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override;
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override;

 private:
  enum class PretendFile { Deleted, Written };

  // Asks the probe which database is open now.
  void Observe();
  void Record(std::string line);
  // Records "would write <what>", or "would replace <what>" when the line
  // before deleted the same file.
  void RecordWrite(const std::string& path, const std::string& what);
  bool PretendFolderExists(const std::string& key) const;
  // Whether the real run could create a file at path (its folder exists, no
  // folder stands in its place); the reason when it could not.
  bool CanCreateFile(const std::string& key, std::string& reason) const;
  bool CanCreateFolder(const std::string& key) const;

  std::vector<std::string> Lines;
  std::map<std::string, PretendFile> Files;  // keyed by normalised UTF-8 path
  std::set<std::string> Folders;             // folders the real run would create
  std::string Message;
  bool Started = false;
  SourceProbe Probe;
  std::optional<std::string> CurrentSource;  // open at the latest call
  std::optional<std::string> HeadedSource;   // named by the latest header line
  std::optional<std::string> LastSeenSource;
};
