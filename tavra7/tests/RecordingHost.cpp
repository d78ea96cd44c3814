/*
 * Implements the recording seam. Each override first appends its call name to Calls, with the path
 * for file effects. Messages, beeps and starts are then only kept in their lists, while every file
 * effect is passed on to the BootstrapHost version so that it really happens.
 */
#include "RecordingHost.h"

void RecordingHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  Calls.push_back(u"message");
  // Stored as owned strings, since the views need not outlive the call.
  Messages.push_back({std::u16string(title), std::u16string(text)});
}

void RecordingHost::Beep(unsigned type) {
  Calls.push_back(u"beep");
  Beeps.push_back(type);
}

std::optional<std::u16string> RecordingHost::StartProgram(std::u16string_view file,
                                                          std::u16string_view parameters) {
  Calls.push_back(u"start");
  Starts.push_back({std::u16string(file), std::u16string(parameters)});
  // A test sets StartRefusal to make a start fail with that reason; left empty, the start is taken
  // as done.
  return StartRefusal;
}

bool RecordingHost::ForceFolders(std::u16string_view path) {
  Calls.push_back(u"folder " + std::u16string(path));
  return BootstrapHost::ForceFolders(path);
}

bool RecordingHost::ForceTempFolder(std::u16string_view path) {
  Calls.push_back(u"temp folder " + std::u16string(path));
  return BootstrapHost::ForceTempFolder(path);
}

bool RecordingHost::RemoveFile(std::u16string_view path) {
  Calls.push_back(u"remove " + std::u16string(path));
  return BootstrapHost::RemoveFile(path);
}

bool RecordingHost::RemoveFileNoOneHolds(std::u16string_view path) {
  // Logged as "remove", the same as RemoveFile, so Calls does not tell the two apart.
  Calls.push_back(u"remove " + std::u16string(path));
  return BootstrapHost::RemoveFileNoOneHolds(path);
}

void RecordingHost::SaveFile(std::u16string_view path, const platform::MemoryStream& content) {
  Calls.push_back(u"save " + std::u16string(path));
  // With SaveFiles false the save still appears in Calls, but nothing reaches the disk.
  if (SaveFiles) BootstrapHost::SaveFile(path, content);
}

void RecordingHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view value) {
  Calls.push_back(u"profile " + std::u16string(iniPath));
  BootstrapHost::WriteProfileString(iniPath, section, key, value);
}

void RecordingHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  // Only the path is recorded, not the list's content; the real write follows.
  Calls.push_back(u"list " + std::u16string(path));
  BootstrapHost::WriteDatabaseList(path, list);
}
