/*
 * Plays out a run without touching the disk. Each action it would take becomes a line in Lines,
 * and the pretend effects are kept in Files (written or deleted) and Folders. Both are keyed by
 * PathKey, so later queries see what earlier pretend actions did. Queries look at the pretend
 * state first and fall back to the real file system. DatabaseExamined and DatabaseReleased bracket
 * the lines recorded while a database is in use, and Record heads them with its name. Writes are
 * first checked by CanCreateFile; a write that would fail returns false or raises PlatformError.
 */
#include "DryRunHost.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Counted.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "Environment.h"
#include "Files.h"
#include "MemoryStream.h"
#include "Optionsdb.h"
#include "PlatformError.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(std::u16string_view text) {
  return platform::ToUtf8(text);
}

// One spelling per path, so that "a//b/" and "a/b" share their pretend state.
std::string PathKey(std::u16string_view path) {
  // Example: "a//b/" normalises to "a/b/" and loses its trailing slash, giving "a/b". The size
  // check keeps "/" from becoming empty.
  std::string key = platform::ToPath(path).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// A bare name such as "x" has an empty parent, so "." stands in for the current folder. The parent
// of "/" is "/" itself, which CanCreateFolder uses to stop.
std::string ParentKey(const std::string& key) {
  const std::string parent = fs::path(key).parent_path().string();
  return parent.empty() ? "." : parent;
}

// symlink_status makes a dangling link count as an entry; an error reads as no entry.
bool RealEntryExists(const std::string& key) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(key, ignored));
}

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

}  // namespace

// Every examined database becomes the heading source. It is remembered in LastSeenSource only when
// it opened and its descriptor has group 1.
void DryRunHost::DatabaseExamined(const DbEntry& entry, const TDbClass& database) {
  CurrentSource = Printable(entry.Name) + " (" + Printable(entry.PathDb) + ")";
  if (database.GetStatus() == 0 && database.GetDescriptor().Group() == 1) {
    LastSeenSource = CurrentSource;
  }
}

void DryRunHost::DatabaseReleased(const DbEntry&) {
  CurrentSource.reset();
}

void DryRunHost::Refused(std::u16string_view what, std::u16string_view why) {
  Record("would refuse " + Printable(what) + ": " + Utf8(why));
}

// A heading is added only when the source differs from the last headed one, so consecutive lines
// from one database share a heading. HeadedSource follows CurrentSource on every line, so a line
// recorded outside any database lets the next database line be headed again.
void DryRunHost::Record(std::string line) {
  if (CurrentSource && CurrentSource != HeadedSource) {
    Lines.push_back("from the database " + *CurrentSource + ":");
  }
  HeadedSource = CurrentSource;
  Lines.push_back(std::move(line));
}

// Keeps each path once, in the order first written.
void DryRunHost::NoteWritten(const std::string& path) {
  if (std::find(Written.begin(), Written.end(), path) == Written.end()) Written.push_back(path);
}

void DryRunHost::RecordWrite(const std::string& path, const std::string& what) {
  NoteWritten(path);
  // A delete followed directly by a write of the same path merges into one line. For example,
  // "would delete x" then SaveFile of x gives "would replace x (n bytes)". The paths are compared
  // as written, not by PathKey.
  if (!Lines.empty() && Lines.back() == "would delete " + path) {
    Lines.back() = "would replace " + what;
  } else {
    // FileExists sees pretend state, so a file deleted earlier but not on the last line shows as
    // "would write".
    Record((FileExists(platform::FromUtf8(path)) ? "would replace " : "would write ") + what);
  }
}

bool DryRunHost::PretendFolderExists(const std::string& key) const {
  std::error_code ignored;
  return Folders.contains(key) || fs::is_directory(key, ignored);
}

bool DryRunHost::CanCreateFolder(const std::string& key) const {
  std::string current = key;
  // Climbs towards the root until it reaches a real or pretend folder. A real non-folder entry on
  // the way, or reaching the root, means the folder cannot be made.
  while (!PretendFolderExists(current)) {
    if (RealEntryExists(current)) return false;  // a file or a dangling link in the way
    const std::string parent = ParentKey(current);
    if (parent == current) return false;
    current = parent;
  }
  return true;
}

bool DryRunHost::CanCreateFile(const std::string& key, std::string& reason) const {
  // Gives the system's texts: EISDIR when the path is a folder, ENOTDIR when the parent is some
  // other entry, ENOENT when the parent is missing. Only the immediate parent is checked.
  if (PretendFolderExists(key)) {
    reason = ErrorText(EISDIR);
    return false;
  }
  const std::string parent = ParentKey(key);
  if (!PretendFolderExists(parent)) {
    reason = ErrorText(RealEntryExists(parent) ? ENOTDIR : ENOENT);
    return false;
  }
  return true;
}

void DryRunHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  Message = Utf8(title) + ": " + Utf8(text);
  Record("would show " + Message);
}

void DryRunHost::Beep(unsigned type) {
  Record(type == kBeepError ? "would beep (error sound)" : "would beep (default sound)");
}

std::optional<std::u16string> DryRunHost::StartProgram(std::u16string_view file,
                                                       std::u16string_view parameters) {
  Started = true;
  Record("would start " + Utf8(file) +
         (parameters.empty() ? " without parameters"
                             : " with parameters \"" + Utf8(parameters) + "\""));
  return std::nullopt;  // whether the system would start it shows only when it is started
}

void DryRunHost::FileChecked(std::u16string_view path, FileFinding finding,
                             std::u16string_view why) {
  const std::string file = Utf8(path);
  switch (finding) {
    case FileFinding::KeptByStamps:
      Kept.push_back(file);
      Record("would keep " + file + ": unchanged by its stamps");
      break;
    case FileFinding::KeptAfterContentCheck:
      Kept.push_back(file);
      Record("would keep " + file + ": unchanged after a check of its content (" + Utf8(why) + ")");
      break;
    case FileFinding::Written:
      // The write itself is the line before: it learns why.
      if (!Lines.empty() && !why.empty()) Lines.back() += ": " + Utf8(why);
      break;
  }
}

bool DryRunHost::UpdateBookkeeping(std::u16string_view path,
                                   const std::function<std::string(std::string_view)>& update) {
  const std::string key = PathKey(path);
  std::string reason;
  if (!CanCreateFile(key, reason)) return false;
  const std::string text = UpdatedText(path, update);
  // Written as files land: said once.
  const std::string file = Utf8(path);
  // The line is recorded only the first time the path is written; later updates only keep the
  // pretend state.
  if (std::find(Written.begin(), Written.end(), file) == Written.end()) {
    RecordWrite(file, file + " (" + Counted(text.size(), "byte", "bytes") + ")");
  }
  Files[key] = PretendFile::Written;
  return true;
}

bool DryRunHost::FolderExists(std::u16string_view path) {
  return PretendFolderExists(PathKey(path));
}

bool DryRunHost::ForceFolders(std::u16string_view path) {
  const std::string key = PathKey(path);
  if (PretendFolderExists(key)) return true;
  if (!CanCreateFolder(key)) {
    Record("could not create the folder " + Utf8(path));
    return false;
  }
  // Marks the folder and every missing ancestor as pretend folders, so later checks beneath them
  // succeed.
  for (std::string folder = key; !PretendFolderExists(folder); folder = ParentKey(folder)) {
    Folders.insert(folder);
  }
  Record("would create the folder " + Utf8(path));
  return true;
}

bool DryRunHost::ForceTempFolder(std::u16string_view path) {
  const std::string key = PathKey(path);
  if (Folders.contains(key)) return true;
  fs::path folder = platform::ToPath(path).lexically_normal();
  // A trailing slash leaves no filename; taking the parent path drops it, so the check sees the
  // link rather than following it.
  if (!folder.has_filename()) folder = folder.parent_path();  // the link itself, not its target
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(folder, error))) {
    Record("would refuse the temporary folder " + Utf8(path) + ": it is a symlink");
    return false;
  }
  const std::u16string own = platform::UserPrivateTmpFolder();
  // The "/" suffix matches only paths inside the user's private temporary folder, not the folder
  // itself.
  if (!own.empty() && key.starts_with(PathKey(own) + "/") && platform::IsUnsafeTempFolder(own)) {
    Record("would refuse the temporary folder " + Utf8(path) + ": it lies in " + Utf8(own) +
           ", which is a symlink or belongs to another user");
    return false;
  }
  if (platform::IsUnsafeTempFolder(path)) {  // not a symlink: another user's folder
    Record("would refuse the temporary folder " + Utf8(path) + ": it belongs to another user");
    return false;
  }
  return ForceFolders(path);
}

bool DryRunHost::FileExists(std::u16string_view path) {
  const auto found = Files.find(PathKey(path));
  // Pretend state wins over the disk: a file this run would delete reads as absent even though it
  // still exists.
  if (found != Files.end()) return found->second == PretendFile::Written;
  return platform::FileExists(path);
}

bool DryRunHost::IsFileInUse(std::u16string_view path) {
  const auto found = Files.find(PathKey(path));
  if (found != Files.end()) return false;  // a file this run would write or delete is its own
  if (!BootstrapHost::IsFileInUse(path)) return false;
  Record("would keep " + Utf8(path) + ": in use");
  return true;
}

bool DryRunHost::RemoveFile(std::u16string_view path) {
  const std::string key = PathKey(path);
  const auto found = Files.find(key);
  if (found != Files.end()) {
    // A second delete of the same path fails. A pretend-written file is deleted without looking at
    // the disk.
    if (found->second == PretendFile::Deleted) return false;
  } else {
    // A file unknown to this run must exist on disk and not be in use; IsFileInUse records the "in
    // use" line itself.
    if (!platform::FileExists(path) || IsFileInUse(path)) return false;
  }
  Files[key] = PretendFile::Deleted;
  Record("would delete " + Utf8(path));
  return true;
}

void DryRunHost::SaveFile(std::u16string_view path, const platform::MemoryStream& content) {
  const std::string key = PathKey(path);
  std::string reason;
  if (!CanCreateFile(key, reason)) {
    throw platform::PlatformError("Cannot create file \"" + Utf8(path) + "\". " + reason);
  }
  RecordWrite(Utf8(path), Utf8(path) + " (" + Counted(content.Size(), "byte", "bytes") + ")");
  Files[key] = PretendFile::Written;
}

void DryRunHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                    std::u16string_view key, std::u16string_view value) {
  const std::string fileKey = PathKey(iniPath);
  std::string reason;
  if (!CanCreateFile(fileKey, reason)) {
    throw platform::PlatformError("Unable to write to " + Utf8(iniPath));
  }
  const std::string file = Utf8(iniPath);
  // Uses NoteWritten rather than RecordWrite, so each key gets its own line, without the write or
  // replace distinction.
  NoteWritten(file);
  Record("would write " + Utf8(key) + "=" + Utf8(value) + " into section [" + Utf8(section) +
         "] of " + file);
  Files[fileKey] = PretendFile::Written;
}

void DryRunHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& /*list*/) {
  const std::string key = PathKey(path);
  std::string reason;
  if (!CanCreateFile(key, reason))
    throw platform::PlatformError("Unable to write to " + Utf8(path));
  RecordWrite(Utf8(path), Utf8(path) + " (the database list above)");
  Files[key] = PretendFile::Written;
}
