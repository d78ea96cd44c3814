/*
 * Table-driven checks of path helpers. Splitting a path yields its folder, its first, middle and
 * last dot-separated parts, a base name and an extension, with backslashes normalized to slashes
 * both in the result and in the caller's string. Home and temp folders, taken from environment
 * variables, end in exactly one separator.
 */
#include <gtest/gtest.h>

#include "Addf.h"
#include "Environment.h"
#include "ScopedEnvironment.h"
#include "Text.h"

namespace {

TEST(PathHelpersTest, SplitFileNameTable) {
  // For "/x/a.b.c.exe": First "a", Middle "b.c", Last "exe", BaseName "a.b.c" (all before the last
  // dot). ".profile" has an empty base and Last "profile".
  struct Case {
    std::u16string Path;
    std::u16string Folder, First, Middle, Last, BaseName;
  } cases[] = {
      {u"/opt/vyr/Tavra7", u"/opt/vyr/", u"Tavra7", u"", u"", u"Tavra7"},
      {u"/opt/vyr/Tavra7.exe", u"/opt/vyr/", u"Tavra7", u"", u"exe", u"Tavra7"},
      {u"Lumb.Loader.exe", u"", u"Lumb", u"Loader", u"exe", u"Lumb.Loader"},
      {u"/x/a.b.c.exe", u"/x/", u"a", u"b.c", u"exe", u"a.b.c"},
      {u"/x/name.", u"/x/", u"name", u"", u"", u"name"},
      {u"/x/.profile", u"/x/", u"", u"", u"profile", u""},
      {u"/x/a..b", u"/x/", u"a", u"", u"b", u"a"},
      {u"/x.d/file", u"/x.d/", u"file", u"", u"", u"file"},
      {u"/x/", u"/x/", u"", u"", u"", u""},
      {u"", u"", u"", u"", u"", u""},
      {u"C:\\Prog\\Vyr6.exe", u"C:/Prog/", u"Vyr6", u"", u"exe", u"Vyr6"},
      {u"a\\b/c.d", u"a/b/", u"c", u"", u"d", u"c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Path));
    std::u16string path = c.Path;
    const FileNameParts parts = SplitFileNameParts(path);
    EXPECT_EQ(parts.Folder, platform::NormalizeSeparators(c.Folder));
    EXPECT_EQ(parts.First, c.First);
    EXPECT_EQ(parts.Middle, c.Middle);
    EXPECT_EQ(parts.Last, c.Last);
    // SplitFileNameParts rewrites its argument in place, so the passed string must come back
    // normalized.
    EXPECT_EQ(path, platform::NormalizeSeparators(c.Path)) << "the caller's text is changed";

    // Reset, since the previous call changed path.
    path = c.Path;
    const SplitName name = SplitFileName(path);
    EXPECT_EQ(name.Folder, platform::NormalizeSeparators(c.Folder));
    EXPECT_EQ(name.BaseName, c.BaseName);
    EXPECT_EQ(name.Extension, c.Last);
  }
}

TEST(PathHelpersTest, HomeAndTempFoldersEndInOneSeparator) {
#ifdef _WIN32
  GTEST_SKIP() << "HOME, TMPDIR and /tmp are the Linux sources of these folders";
#endif
  using Value = std::optional<std::string>;
  // An empty optional unsets the variable. Row one shows TEMP chosen over TMPDIR. With neither
  // set, the expected folder is the user-private tmp folder.
  struct Case {
    Value Home, Temp, Tmpdir;
    std::u16string ExpectedHome, ExpectedTemp;
  } cases[] = {
      {"/home/u", "/var/tmp", "/other", u"/home/u/", u"/var/tmp/"},
      {"/home/u/", "/var/tmp/", std::nullopt, u"/home/u/", u"/var/tmp/"},
      {"/home/u", std::nullopt, "/run/user/tmp", u"/home/u/", u"/run/user/tmp/"},
      {"/home/u", std::nullopt, std::nullopt, u"/home/u/", platform::UserPrivateTmpFolder() + u"/"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment environment;
    environment.Set("HOME", c.Home);
    environment.Set("TEMP", c.Temp);
    environment.Set("TMPDIR", c.Tmpdir);
    // Cleared so that no case depends on the runner's own value.
    environment.Set("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(GetHomeFolder(), c.ExpectedHome);
    EXPECT_EQ(GetTempFolder(), c.ExpectedTemp);
  }
}

}  // namespace
