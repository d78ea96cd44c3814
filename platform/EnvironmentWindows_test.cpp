// The environment on Windows: HOMEDRIVE + HOMEPATH, TEMP with "\" separators,
// the module file name as the executable path.
#include <gtest/gtest.h>

#include "Environment.h"
#include "ScopedEnvironment.h"
#include "Text.h"

using namespace platform;

namespace {

// UserHomeFolder concatenates HOMEDRIVE and HOMEPATH, and a missing one adds nothing. HOME is set
// to a value that must not appear.
TEST(EnvironmentWindowsTest, HomeIsHomeDriveFollowedByHomePath) {
  using Value = std::optional<std::string>;
  struct Case {
    Value Drive, Path;
    std::u16string Expected;
  } cases[] = {
      {"D:", "\\Users\\Asel", u"D:\\Users\\Asel"},
      {"D:", std::nullopt, u"D:"},
      {std::nullopt, "\\Users\\Asel", u"\\Users\\Asel"},
      {std::nullopt, std::nullopt, u""},
  };
  for (const Case& c : cases) {
    ScopedEnvironment environment;
    environment.Set("HOME", "Z:\\not\\this");
    environment.Set("HOMEDRIVE", c.Drive);
    environment.Set("HOMEPATH", c.Path);
    EXPECT_EQ(UserHomeFolder(), c.Expected);
  }
}

// The forward slashes in TEMP are expected back as backslashes, and TMPDIR must be ignored.
TEST(EnvironmentWindowsTest, TempFolderHasBackslashes) {
  ScopedEnvironment environment;
  environment.Set("TMPDIR", "Z:\\not\\this");
  environment.Set("TEMP", "C:/Users/Asel/AppData/Local/Temp");
  EXPECT_EQ(UserTempFolder(), u"C:\\Users\\Asel\\AppData\\Local\\Temp");

  environment.Set("TEMP", std::nullopt);
  const std::u16string fallback = UserTempFolder();
  // An empty result would mean that GetTempPathW failed or needed more than MAX_PATH.
  EXPECT_FALSE(fallback.empty()) << "the system's temporary path";
  EXPECT_EQ(fallback.find(u'/'), std::u16string::npos);
}

// SetInvocationPath does nothing here, so the path passed is ignored. The result is the test
// binary's module name, compared in lower case.
TEST(EnvironmentWindowsTest, ExecutablePathIsTheModuleFileName) {
  SetInvocationPath("C:\\elsewhere\\Vyr67.exe");
  const std::u16string path = ToLowerAscii(ExecutablePath());
  EXPECT_TRUE(path.ends_with(u"\\platform_tests.exe")) << ToUtf8(path);
  // Checks for a drive letter form such as "c:\\".
  EXPECT_EQ(path.substr(1, 2), u":\\") << "absolute, with its drive";
}

}  // namespace
