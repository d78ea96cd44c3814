/*
 * Default host operations for the bootstrap, mostly passed straight to the platform file, profile
 * and list helpers. While a BootstrapRun exists, it points the host's RunLook at its own Look, so
 * in-use checks and removals go through that Look, and the destructor clears the pointer again.
 * The host therefore has to outlive the run. UpdateBookkeeping serialises a read-modify-write of
 * one file across concurrent starts through a lock file placed beside it.
 */
#include "BootstrapHost.h"

#include "FileLock.h"
#include "Files.h"
#include "MemoryStream.h"
#include "Optionsdb.h"
#include "PlatformError.h"
#include "ProfileFile.h"

bool BootstrapHost::FolderExists(std::u16string_view path) {
  return platform::FolderExists(path);
}

bool BootstrapHost::ForceFolders(std::u16string_view path) {
  return platform::ForceFolders(path);
}

bool BootstrapHost::ForceTempFolder(std::u16string_view path) {
  return platform::ForceTempFolder(path);
}

bool BootstrapHost::IsUnsafeTempFolder(std::u16string_view path) {
  return platform::IsUnsafeTempFolder(path);
}

bool BootstrapHost::FileExists(std::u16string_view path) {
  return platform::FileExists(path);
}

bool BootstrapHost::IsFileInUse(std::u16string_view path) {
  // With a run, a file counts as in use only when it is not free right now and the run's Look also
  // reports using it; both have to hold.
  if (RunLook == nullptr) return platform::IsFileInUse(path);
  return !platform::IsFileFreeNow(path) && RunLook->Uses(path);
}

bool BootstrapHost::RemoveFile(std::u16string_view path) {
  return RunLook != nullptr ? RunLook->Remove(path) : platform::RemoveFile(path);
}

bool BootstrapHost::RemoveFileNoOneHolds(std::u16string_view path) {
  return platform::RemoveFileNoOneHolds(path);
}

void BootstrapHost::SaveFile(std::u16string_view path, const platform::MemoryStream& content) {
  content.SaveToFile(path);
}

void BootstrapHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view value) {
  platform::ProfileFile(std::u16string(iniPath)).WriteString(section, key, value);
}

bool BootstrapHost::HoldsProfileString(std::u16string_view iniPath, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view value) {
  // A line break is never a value: it stands for a missing key.
  return platform::ProfileFile(std::u16string(iniPath)).ReadString(section, key, u"\n") == value;
}

void BootstrapHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  list.Write(path);
}

bool BootstrapHost::HoldsDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  return list.IsWrittenAt(path);
}

bool BootstrapHost::UpdateBookkeeping(std::u16string_view path,
                                      const std::function<std::string(std::string_view)>& update) {
  // Beside the file, never deleted: every start locks the same one.
  platform::FileLock lock(std::u16string(path) + u".lock");
  // Any state other than Locked returns false before the file is read, so update is never called
  // in that case.
  if (lock.Take(true) != platform::FileLock::State::Locked) return false;
  // The read happens under the lock, so no other start can change the file between this read and
  // the save.
  const std::string text = UpdatedText(path, update);
  try {
    platform::SaveFileAtomically(path,
                                 {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                 platform::SaveDurability::Unflushed);
  } catch (const platform::PlatformError&) {
    // A failed save is reported as false rather than thrown, and the file is not changed.
    return false;
  }
  return true;
}

std::string BootstrapHost::UpdatedText(std::u16string_view path,
                                       const std::function<std::string(std::string_view)>& update) {
  // When ReadFileBytes yields nothing, update receives an empty view, so it must be able to build
  // the text from scratch.
  const std::optional<std::vector<std::uint8_t>> current = platform::ReadFileBytes(path);
  return update(
      current ? std::string_view(reinterpret_cast<const char*>(current->data()), current->size())
              : std::string_view());
}

BootstrapRun::BootstrapRun(BootstrapHost& host) : Host(host) {
  // The pointer is set here and cleared in the destructor, so RunLook is non-null only during this
  // run's lifetime.
  Host.RunLook = &Look;
}

BootstrapRun::~BootstrapRun() {
  Host.RunLook = nullptr;
}

std::u16string StartRefusedMessage(std::u16string_view file, std::u16string_view reason) {
  // For file "a.exe" and reason "busy", this gives "Не удалось запустить a.exe: busy".
  return u"Не удалось запустить " + std::u16string(file) + u": " + std::u16string(reason);
}

void SaveTextFile(BootstrapHost& host, std::u16string_view path, std::string_view text) {
  platform::MemoryStream content;
  content.Write(text.data(), text.size());
  // Saving through the host rather than the platform lets a host that overrides SaveFile see and
  // intercept the write.
  host.SaveFile(path, content);
}
