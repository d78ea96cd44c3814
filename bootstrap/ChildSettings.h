// The two settings files a bootstrap writes for its child into the home folder:
// "Lumb.prog.ini" (the child's temporary folder) and "Lumb.db.ini" (the
// database list with every folder resolved). Both file names serve both families.
#pragma once

#include <string_view>

class BootstrapHost;
class TOptionsDb;

// Writes "TempPath" = tempDir into the section of "Lumb.prog.ini" unless it
// holds that value already; every other byte of the file stays. Raises
// platform::PlatformError when it cannot write.
void WriteChildTempPath(BootstrapHost& host, std::u16string_view homeDir,
                        std::u16string_view section, std::u16string_view tempDir);

// Deletes "Lumb.db.ini" when it is there (a failed deletion is ignored), then
// writes the list anew; a file that already holds exactly that list stays. Raises
// platform::PlatformError when it cannot write.
void RewriteChildDatabaseList(BootstrapHost& host, std::u16string_view homeDir,
                              const TOptionsDb& databases);
