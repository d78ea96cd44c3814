// Every effect a bootstrap has outside its own objects goes through this seam:
// the user's desktop (message box, beep, program start) and the files it
// changes. The file effects are real by default, through the platform layer;
// the programs add the Qt desktop (ui/), tests a recording stand-in, and the
// admin tool's check a dry run that records what would happen and writes
// nothing. Single-threaded, like the bootstraps.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "FilesInUse.h"

class TDbClass;
class TOptionsDb;
struct DbEntry;
struct StartDescription;
namespace platform {
class MemoryStream;
}

// MessageBeep types the bootstraps use.
inline constexpr unsigned kBeepDefault = 0;  // MB_OK
inline constexpr unsigned kBeepError = 16;   // MB_ICONERROR

// How the bootstraps extract stored files. Warm keeps a file that the
// extraction manifest shows unchanged and decodes the others on every core;
// Full decodes every file chunk after chunk and rewrites it, as the first
// design did, and is kept so that tests and benchmarks can compare the two.
enum class ExtractionDesign { Warm, Full };

// How a start found a file it copies out: kept because its stamps (or, under
// the publisher check, the signed hash) show it unchanged, kept after a check
// of its content, or written.
enum class FileFinding { KeptByStamps, KeptAfterContentCheck, Written };

class BootstrapHost {
 public:
  virtual ~BootstrapHost() = default;

  virtual ExtractionDesign Extraction() const { return ExtractionDesign::Warm; }

  // Modal box with an OK button only and no icon.
  virtual void ShowMessage(std::u16string_view title, std::u16string_view text) = 0;
  virtual void Beep(unsigned type) = 0;
  // Starts the program with the parameter text and does not wait for it.
  // Nothing when the system started it; else the system's reason for refusing.
  virtual std::optional<std::u16string> StartProgram(std::u16string_view file,
                                                     std::u16string_view parameters) = 0;

  virtual bool FolderExists(std::u16string_view path);
  // With all missing parents; true when the folder exists afterwards.
  virtual bool ForceFolders(std::u16string_view path);
  // As ForceFolders; false also for a symlink or a folder of another user.
  virtual bool ForceTempFolder(std::u16string_view path);
  // True when the temporary folder exists as a symlink or belongs to another user.
  virtual bool IsUnsafeTempFolder(std::u16string_view path);
  virtual bool FileExists(std::u16string_view path);
  // True when a running process of this user uses the file, so that deleting
  // it fails. A file that no process holds at this moment
  // (platform::IsFileFreeNow) is answered without a look; the others within a
  // BootstrapRun share one look at the running processes, and outside one,
  // each question looks anew.
  virtual bool IsFileInUse(std::u16string_view path);
  // False when the file could not be deleted, a file in use included.
  virtual bool RemoveFile(std::u16string_view path);
  // As RemoveFile, and false also while any process holds the file open: for
  // a save's temporary file, which another run may still be writing.
  virtual bool RemoveFileNoOneHolds(std::u16string_view path);
  // Raises platform::PlatformError when the file cannot be created.
  virtual void SaveFile(std::u16string_view path, const platform::MemoryStream& content);
  // Raises platform::PlatformError "Unable to write to <path>".
  virtual void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                  std::u16string_view key, std::u16string_view value);
  // True when the INI file already holds exactly that value under the key.
  virtual bool HoldsProfileString(std::u16string_view iniPath, std::u16string_view section,
                                  std::u16string_view key, std::u16string_view value);
  // Writes the child database list (TOptionsDb::Write); raises as above.
  virtual void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list);
  // True when the file already holds exactly what WriteDatabaseList would write.
  virtual bool HoldsDatabaseList(std::u16string_view path, const TOptionsDb& list);

  // Replaces the bookkeeping file at path (the extraction manifest) with what
  // `update` makes of its text as it stands now (empty when there is none),
  // holding a lock on the home folder's bookkeeping meanwhile, so that starts
  // that meet merge their records instead of losing one; written like
  // SaveFile, but not flushed to the disk (a lost file costs a check of the
  // files, never a wrong one). False, with nothing raised, when it could not
  // be written.
  virtual bool UpdateBookkeeping(std::u16string_view path,
                                 const std::function<std::string(std::string_view)>& update);

  // Told of each stored file copied out that the home folder now holds: kept
  // or written, and why a check of its content was needed or why it was
  // written (empty when kept by its stamps). Nothing by default; the admin
  // tool's check reports it.
  virtual void FileChecked(std::u16string_view /*path*/, FileFinding /*finding*/,
                           std::u16string_view /*why*/) {}

  // Told of each database the bootstrap opened, before it looks at its status
  // and group, and of its release when the bootstrap is done with it. Nothing
  // by default; the admin tool's check reports which database served.
  virtual void DatabaseExamined(const DbEntry& /*entry*/, const TDbClass& /*database*/) {}
  virtual void DatabaseReleased(const DbEntry& /*entry*/) {}
  // Told of what the publisher check refuses (a database or a stored file)
  // and why. Nothing by default; the admin tool's check reports it.
  virtual void Refused(std::u16string_view /*what*/, std::u16string_view /*why*/) {}

  // Told of the database list the bootstrap read from path (the host may
  // walk it: the bootstrap's own walk starts again at its first entry), of
  // the database that served, before its release, and of each stored file
  // that the home folder does not hold from this start and why (the old file
  // in use, nothing read, a name not written here; the publisher check's
  // refusals are told through Refused). Nothing by default; the programs'
  // start log records them.
  virtual void DatabaseListRead(std::u16string_view /*path*/, TOptionsDb& /*list*/) {}
  virtual void DatabaseServed(const DbEntry& /*entry*/) {}
  virtual void FileNotCopied(std::u16string_view /*path*/, std::u16string_view /*why*/) {}

  // Told that a program's start begins and how it ended (RunLoggedStart): the
  // box the program shows afterwards or the error it stopped with, each empty
  // when there is none. Nothing by default; the programs' host keeps the
  // start log (LoggingHost).
  virtual void StartBegun(const StartDescription& /*description*/) {}
  virtual void StartEnded(std::u16string_view /*shownMessage*/, std::u16string_view /*error*/) {}

 protected:
  // What `update` makes of the text of the file at path as it stands now
  // (empty when it cannot be read).
  static std::string UpdatedText(std::u16string_view path,
                                 const std::function<std::string(std::string_view)>& update);

 private:
  friend class BootstrapRun;
  platform::FilesInUse* RunLook = nullptr;  // of the BootstrapRun under way
};

// One bootstrap run on a host, from construction to destruction: its in-use
// questions about files that a process holds are answered from one look at
// the running processes, taken at the first such question, so the start costs
// the same however many processes run.
class BootstrapRun {
 public:
  explicit BootstrapRun(BootstrapHost& host);
  ~BootstrapRun();
  BootstrapRun(const BootstrapRun&) = delete;
  BootstrapRun& operator=(const BootstrapRun&) = delete;

 private:
  BootstrapHost& Host;
  platform::FilesInUse Look;
};

// What both bootstraps show when the system refuses to start their program:
// "Не удалось запустить <file>: <reason>".
std::u16string StartRefusedMessage(std::u16string_view file, std::u16string_view reason);

// Saves text through host.SaveFile; raises as SaveFile does.
void SaveTextFile(BootstrapHost& host, std::u16string_view path, std::string_view text);
