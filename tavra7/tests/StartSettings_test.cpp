/*
 * Checks ReadStartSettings, which takes the executable's path and derives the program folder, the
 * paths of its two settings files, the home and temporary folders and the loader's language and
 * hour indexes. Each test points the home folder and TEMP into a temporary tree, writes
 * Vyr7.prog.ini into prog/ when a case needs one and compares the result. Defaults apply when the
 * file or a value is missing or unusable.
 */
#include "StartSettings.h"

#include <gtest/gtest.h>

#include "FixtureInstallation.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Text.h"

namespace {

class StartSettingsTest : public ::testing::Test {
 protected:
  StartSettingsTest() {
    // The home folder and TEMP point into the test folder, so the defaults become user/QLTR/Vyr7/
    // and tmp/Vyr7/ below it.
    Environment.SetHomeFolder(Root.Path() / "user");
    Environment.Set("TEMP", (Root.Path() / "tmp").string());
  }
  std::u16string ExeDir() const { return In(u"prog/"); }
  void WriteSettings(std::string_view content) {
    WriteText(Root.Path() / "prog" / "Vyr7.prog.ini", content);
  }
  // A folder below the test's folder, with the system's separators.
  std::u16string In(std::u16string_view relative) const {
    return platform::NormalizeSeparators(Root.Folder() + std::u16string(relative));
  }
  TempDir Root;
  ScopedEnvironment Environment;
};

TEST_F(StartSettingsTest, NoSettingsFileGivesTheDefaults) {
  // No Vyr7.prog.ini is written, so every value is a default.
  const StartSettings settings = ReadStartSettings(ExeDir() + u"Tavra7");
  EXPECT_EQ(settings.ExeDir, ExeDir());
  EXPECT_EQ(settings.ProgIniPath, ExeDir() + u"Vyr7.prog.ini");
  EXPECT_EQ(settings.DbIniPath, ExeDir() + u"Vyr7.db.ini");
  EXPECT_EQ(settings.HomeDir, In(u"user/QLTR/Vyr7/"));
  EXPECT_EQ(settings.TempDir, In(u"tmp/Vyr7/"));
  EXPECT_EQ(settings.LanguageIndex, 3);
  EXPECT_EQ(settings.EveryHoursIndex, 5);  // "6"
  EXPECT_EQ(settings.DayHourIndex, 2);     // "2"
}

struct LoaderSectionCase {
  const char* Loader;  // lines of the [Loader] section
  int Language;
  int EveryHours;
  int DayHour;
};

TEST_F(StartSettingsTest, LoaderSectionValuesAreReadAndClamped) {
  // Traced cases: UpdTime2=40 gives the highest index, 11, and UpdTime3=24 gives 23. " 8 hours"
  // reads as 8 and gives index 7, while text or empty values give 0. DefLang takes lower-case
  // "kz", or just "k", as index 1; "KZ" and an empty value keep the default 3.
  const LoaderSectionCase cases[] = {
      {"UpdTime2=0\nUpdTime3=-5\n", 3, 0, 0},
      {"UpdTime2=40\nUpdTime3=24\n", 3, 11, 23},
      {"UpdTime2=abc\nUpdTime3=x\n", 3, 0, 0},
      {"UpdTime2= 8 hours\nUpdTime3=23\n", 3, 7, 23},
      {"UpdTime2=\nUpdTime3=\n", 3, 0, 0},
      {"DefLang=kz\n", 1, 5, 2},
      {"DefLang=k\n", 1, 5, 2},
      {"DefLang=KZ\n", 3, 5, 2},
      {"DefLang=\n", 3, 5, 2},
      {"DefLang=qazaq latin\n", 0, 5, 2},
      {"DefLang=en\n", 2, 5, 2},
  };
  for (const auto& c : cases) {
    WriteSettings(std::string("[Loader]\n") + c.Loader);
    const StartSettings settings = ReadStartSettings(ExeDir() + u"Tavra7");
    EXPECT_EQ(settings.LanguageIndex, c.Language) << c.Loader;
    EXPECT_EQ(settings.EveryHoursIndex, c.EveryHours) << c.Loader;
    EXPECT_EQ(settings.DayHourIndex, c.DayHour) << c.Loader;
  }
}

struct FolderCase {
  std::u16string_view Executable;
  const char* Settings;
  std::u16string_view Home;  // below the test folder, or absolute when it starts with "/"
  std::u16string_view Temp;
};

TEST_F(StartSettingsTest, FoldersComeFromTheSectionOfTheExecutablesName) {
  // Read folders get a trailing separator, and values that are not absolute, such as "D:" or "ab",
  // leave the defaults. The section is the executable's name with its last extension dropped, so
  // a.b.exe reads [a.b], and HomePath in [Loader] is not used.
  const FolderCase cases[] = {
      {u"Tavra7", "[Tavra7]\nHomePath=/data/home\nTempPath=/data/tmp/\n", u"/data/home/",
       u"/data/tmp/"},
      {u"Tavra7", "[Tavra7]\nHomePath=D:\nTempPath=ab\n", u"user/QLTR/Vyr7/", u"tmp/Vyr7/"},
      {u"Other", "[Tavra7]\nHomePath=/data/home\n[Other]\nHomePath=/other\n", u"/other/",
       u"tmp/Vyr7/"},
      {u"a.b.exe", "[a.b]\nHomePath=/ab\n[a]\nHomePath=/a\n", u"/ab/", u"tmp/Vyr7/"},
      {u"Tavra7", "[Loader]\nHomePath=/loader\n", u"user/QLTR/Vyr7/", u"tmp/Vyr7/"},
  };
  for (const auto& c : cases) {
    WriteSettings(c.Settings);
    const StartSettings settings = ReadStartSettings(ExeDir() + std::u16string(c.Executable));
    const auto expected = [&](std::u16string_view folder) {
      // An expected folder starting with "/" is absolute; any other lies below the test folder.
      return folder.starts_with(u"/") ? platform::NormalizeSeparators(folder) : In(folder);
    };
    EXPECT_EQ(settings.HomeDir, expected(c.Home)) << c.Settings;
    EXPECT_EQ(settings.TempDir, expected(c.Temp)) << c.Settings;
  }
}

}  // namespace
