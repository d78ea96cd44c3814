// The home and temporary folders of a program family, derived from the
// "HomePath" and "TempPath" keys of the installation settings file. Both
// programs call this with their family folder name ("Vyr7" or "Vyr6").
#pragma once

#include <string>
#include <string_view>

namespace platform {
class ProfileFile;
}

struct UserFolders {
  std::u16string Home;  // ends in the separator
  std::u16string Temp;  // ends in the separator
};

// section: the executable's base name. A value of fewer than 3 characters counts
// as not set: Home becomes GetHomeFolder() + "QLTR/" + family folder, Temp
// becomes GetTempFolder() + family folder. Nothing is created here.
UserFolders DeriveUserFolders(const platform::ProfileFile& settings, std::u16string_view section,
                              std::u16string_view familyFolder);
