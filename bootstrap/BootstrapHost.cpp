#include "BootstrapHost.h"

#include "Files.h"
#include "MemoryStream.h"
#include "Optionsdb.h"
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
  if (RunLook == nullptr) return platform::IsFileInUse(path);
  return !platform::IsFileFreeNow(path) && RunLook->Uses(path);
}

bool BootstrapHost::RemoveFile(std::u16string_view path) {
  return RunLook != nullptr ? RunLook->Remove(path) : platform::RemoveFile(path);
}

void BootstrapHost::SaveFile(std::u16string_view path, const platform::MemoryStream& content) {
  content.SaveToFile(path);
}

void BootstrapHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view value) {
  platform::ProfileFile(std::u16string(iniPath)).WriteString(section, key, value);
}

void BootstrapHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  list.Write(path);
}

bool BootstrapHost::HoldsDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  return list.IsWrittenAt(path);
}

BootstrapRun::BootstrapRun(BootstrapHost& host) : Host(host) {
  Host.RunLook = &Look;
}

BootstrapRun::~BootstrapRun() {
  Host.RunLook = nullptr;
}

std::u16string StartRefusedMessage(std::u16string_view file, std::u16string_view reason) {
  return u"Не удалось запустить " + std::u16string(file) + u": " + std::u16string(reason);
}

void SaveTextFile(BootstrapHost& host, std::u16string_view path, std::string_view text) {
  platform::MemoryStream content;
  content.Write(text.data(), text.size());
  host.SaveFile(path, content);
}
