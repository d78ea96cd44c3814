/*
 * Checks DeriveUserFolders against one settings file holding three sections, plus a section absent
 * from it, under a fixed home folder and TEMP. Each case derives both folders for a section and
 * family folder, then compares them with the expected paths after separator normalisation.
 */
#include "UserFolders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ProfileFile.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Text.h"

namespace {

TEST(UserFoldersTest, SettingsOrTheUsersFolders) {
  TempDir dir;
  ScopedEnvironment environment;
  environment.SetHomeFolder("/home/u");
  environment.Set("TEMP", "/var/tmp");
  const std::filesystem::path ini = dir.Path() / "Vyr7.prog.ini";
  // "Short" holds two-character values, under the three that count as set, so both folders fall
  // back; "Three" holds exactly three characters and is kept.
  std::ofstream(ini) << "[Tavra7]\nHomePath=/srv/home\nTempPath=C:\\Temp\\\n"
                        "[Short]\nHomePath=C:\nTempPath=ab\n"
                        "[Three]\nHomePath=abc\nTempPath=/t/\n";
  const platform::ProfileFile settings(platform::FromPath(ini));
  struct Case {
    std::u16string Section, Family, Home, Temp;
  } cases[] = {
      {u"Tavra7", u"Vyr7", u"/srv/home/", u"C:/Temp/"},  // trailing separator added
      {u"tavra7", u"Vyr7", u"/srv/home/", u"C:/Temp/"},
      {u"Short", u"Vyr6", u"/home/u/QLTR/Vyr6/", u"/var/tmp/Vyr6/"},  // under 3: not set
      {u"Three", u"Vyr7", u"abc/", u"/t/"},
      {u"Missing", u"Vyr7", u"/home/u/QLTR/Vyr7/", u"/var/tmp/Vyr7/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Section));
    const UserFolders folders = DeriveUserFolders(settings, c.Section, c.Family);
    // Worked fallback: "/home/u/" + "QLTR/" + "Vyr6/".
    EXPECT_EQ(folders.Home, platform::NormalizeSeparators(c.Home));
    EXPECT_EQ(folders.Temp, platform::NormalizeSeparators(c.Temp));
  }
}

}  // namespace
