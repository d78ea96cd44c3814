#include "ChildSettings.h"

#include <string>

#include "BootstrapHost.h"

void WriteChildTempPath(BootstrapHost& host, std::u16string_view homeDir,
                        std::u16string_view section, std::u16string_view tempDir) {
  host.WriteProfileString(std::u16string(homeDir) + u"Lumb.prog.ini", section, u"TempPath",
                          tempDir);
}

void RewriteChildDatabaseList(BootstrapHost& host, std::u16string_view homeDir,
                              const TOptionsDb& databases) {
  const std::u16string path = std::u16string(homeDir) + u"Lumb.db.ini";
  if (host.FileExists(path)) host.RemoveFile(path);
  host.WriteDatabaseList(path, databases);
}
