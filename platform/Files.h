// Files and folders as the bootstraps need them. Paths are UTF-16 texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the name is a plain file name that stays in the folder it is
// joined to: not empty, not "." or "..", no "/" or "\", no NUL or other control
// character, and no lone surrogate (UTF-8 texts, Linux file names and the
// extraction manifest among them, cannot hold one, so it would not read back).
// The rule of the stored formats: the same on every system.
bool IsPlainFileName(std::u16string_view name);

// A name to write into a folder on this system: a plain file name that, on
// Windows, is also not one that IsNameWindowsMapsElsewhere.
bool IsPlainFileNameHere(std::u16string_view name);

// True when Windows would not take the name as a file of that name in the
// folder it is joined to: a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, the
// last two also with a superscript 1-3, CONIN$, CONOUT$; in any case and with
// any extension), a ":" (a drive-relative name or another stream of a file),
// one of < > " | ? *, or a last "." or blank, which the system drops, so the
// name would mean another file.
bool IsNameWindowsMapsElsewhere(std::u16string_view name);

bool FolderExists(std::u16string_view path);
bool FileExists(std::u16string_view path);

// Creates the folder with all missing parents; folders made are private to the
// user (0700; on Windows they inherit the parent's access). True when the
// folder exists afterwards.
bool ForceFolders(std::u16string_view path);

// True when the folder's last component exists as a symlink (dangling or not)
// or belongs to another user: on a shared /tmp another user controls it; the
// same for UserPrivateTmpFolder() when the folder lies in it. On Windows,
// where TEMP is the user's own, when it is a link of any kind.
bool IsUnsafeTempFolder(std::u16string_view path);

// As ForceFolders, for a temporary folder: false also when IsUnsafeTempFolder,
// so that a shared /tmp never hands one user a folder that another user
// controls.
bool ForceTempFolder(std::u16string_view path);

// True when a running process of this user executes the file or maps it, as a
// running program and its loaded libraries are (on Windows such a file cannot
// be deleted); a file merely held open for reading is not in use. Unless
// IsFileFreeNow answers, each call looks at the processes anew; FilesInUse
// answers many questions from one look. On Windows the system answers: a file
// in use there cannot be opened for deletion.
bool IsFileInUse(std::u16string_view path);

// True when the system tells, without a look at the processes, that no
// process of any user executes, maps or holds the file open at this moment;
// false when one does or the system cannot tell (then a look answers). Linux
// asks for a lease; Windows, whose system answers IsFileInUse itself, never tells.
bool IsFileFreeNow(std::u16string_view path);

// Deletes a file and reports success. A file in use (IsFileInUse) is not
// deleted and counts as a failure. As FilesInUse::Remove with a look of its own.
bool RemoveFile(std::u16string_view path);

// Deletes the file unless a process of this user holds it open, maps or
// executes it (a save's temporary file that another run still writes, for
// one); false when it was not deleted.
bool RemoveFileNoOneHolds(std::u16string_view path);

// The whole file's bytes; nothing when it is not a regular file that can be
// read (missing, a folder, no permission, a read error), and then, when whyNot
// is given, the system's reason there ("No such file or directory").
std::optional<std::vector<std::uint8_t>> ReadFileBytes(std::u16string_view path,
                                                       std::string* whyNot = nullptr);

// The names of the folder's entries that are not folders (files, and links of
// any kind, dangling ones included), in no particular order; nothing when the
// folder cannot be listed whole.
std::optional<std::vector<std::u16string>> FileNamesIn(std::u16string_view folder);

// Reads the regular file at path (a symlink is not followed) when it holds
// exactly `size` bytes, from its start in blocks of block's size, handing each
// block to onBlock. The file is opened so that the read never keeps another
// process from writing, renaming or deleting it (on Windows with every sharing
// mode). False when it is missing, not a regular file, of another size, or not
// read whole.
bool ReadRegularFileOfSize(std::u16string_view path, std::uint64_t size,
                           std::span<std::uint8_t> block,
                           const std::function<void(std::span<const std::uint8_t>)>& onBlock);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so the target is never left half-written. Where the file
// system offers unnamed files (Linux O_TMPFILE) the bytes go to one that gets
// its temporary name only for the rename, so an interrupted save leaves
// nothing; elsewhere a named temporary file is written. Raises PlatformError
// "Cannot create file "<path>". <reason>" on failure, leaving an existing
// target as it was. Flushed: the bytes reach the disk before the rename, so
// that after a crash the target holds the old bytes or all of the new ones;
// Unflushed, for bookkeeping that a lost or empty file only makes slower, the
// system writes them when it will.
enum class SaveDurability { Flushed, Unflushed };
void SaveFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes,
                        SaveDurability durability = SaveDurability::Flushed);

// Writes the file's data through to the disk (fsync; on Windows
// FlushFileBuffers). Nothing when that succeeded, else the system's reason.
std::optional<std::string> MakeFileDurable(std::u16string_view path);

// Renames a file written beside the target into its place in one step, so that
// a reader finds the old file or the new one, never neither: with replace over
// an existing target, without it failing when a target exists. On Linux the
// folder is synced afterwards, so the rename outlasts a crash; on Windows
// MoveFileExW writes through, and a target that another process has open,
// which Windows does not replace, is tried again for 5 s. Nothing when that
// succeeded, else the system's reason, and from is left where it was.
std::optional<std::string> MoveIntoPlace(std::u16string_view from, std::u16string_view to,
                                         bool replace);

// A save's temporary file is named "." + the target's name + this mark + six
// letters or digits, in the target's folder.
inline constexpr std::u16string_view kSaveTemporaryMark = u".vyrsave-";
// True for a name of that pattern.
bool IsSaveTemporaryName(std::u16string_view name);

// The temporary files that interrupted saves left in the folder: names of the
// save's pattern that are regular files of this user (no symlink, no folder)
// last changed before `before`, as paths. Whether a process still holds one
// is for the caller to ask.
std::vector<std::u16string> FindLeftTemporaryFiles(std::u16string_view folder,
                                                   std::chrono::system_clock::time_point before);

}  // namespace platform
