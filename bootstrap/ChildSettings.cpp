#include "ChildSettings.h"

#include <string>

#include "BootstrapHost.h"

void WriteChildTempPath(BootstrapHost& host, std::u16string_view homeDir,
                        std::u16string_view section, std::u16string_view tempDir) {
  const std::u16string path = std::u16string(homeDir) + u"Lumb.prog.ini";
  // A value that already stands is not written again: a full or read-only
  // home folder then still starts the child.
  if (host.HoldsProfileString(path, section, u"TempPath", tempDir)) return;
  host.WriteProfileString(path, section, u"TempPath", tempDir);
}

void RewriteChildDatabaseList(BootstrapHost& host, std::u16string_view homeDir,
                              const TOptionsDb& databases) {
  const std::u16string path = std::u16string(homeDir) + u"Lumb.db.ini";
  // Deleting asks whether the file is in use, a look at every process: a list
  // that is already as it would be written is left alone.
  if (host.HoldsDatabaseList(path, databases)) return;
  if (host.FileExists(path)) host.RemoveFile(path);
  host.WriteDatabaseList(path, databases);
}
