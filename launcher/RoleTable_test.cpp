// The role table and the folders the launcher derives from its own path and
// the installation settings file.
#include "RoleTable.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "BootstrapHost.h"
#include "FilesOnlyHost.h"
#include "LauncherContext.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace {

// One name without the executable suffix, the family it must select, and whether it must start the
// loader.
struct RoleCase {
  std::u16string_view ExeFileName;
  std::u16string_view FamilyName;
  bool StartsLoader;
};

TEST(RoleTableTest, NameSelectsFamilyAndProgramExactly) {
  // Apart from the four table names, every row is a near miss (other letter case, a suffix already
  // added, a trailing blank, a prefix, an empty name), and each must land on Lumb without the
  // loader.
  const RoleCase cases[] = {
      {u"Vyr6", u"Lumx", false},   {u"Vyr67", u"Lumx", false},    {u"Tavra6", u"Lumx", true},
      {u"Tavra67", u"Lumx", true}, {u"vyr6", u"Lumb", false},     {u"VYR6", u"Lumb", false},
      {u"tavra6", u"Lumb", false}, {u"Vyr6.exe", u"Lumb", false}, {u"Tavra6 ", u"Lumb", false},
      {u"Tavra", u"Lumb", false},  {u"Start", u"Lumb", false},    {u"", u"Lumb", false},
  };
  for (const RoleCase& c : cases) {
    // The suffix is added here, so on a system whose suffix is ".exe" the row "Vyr6.exe" is tried
    // as "Vyr6.exe.exe" and matches nothing.
    const std::u16string installed = RoleFileName(c.ExeFileName);
    SCOPED_TRACE(platform::ToUtf8(installed));
    EXPECT_EQ(SelectRole(installed).FamilyName, c.FamilyName);
    EXPECT_EQ(IsLoaderRole(installed), c.StartsLoader);
  }
  // Where programs carry a suffix, a name without it is another name.
  if (!platform::kExecutableSuffix.empty()) {
    EXPECT_EQ(SelectRole(u"Vyr6").FamilyName, u"Lumb");
    EXPECT_FALSE(IsLoaderRole(u"Tavra6"));
  }
}

TEST(RoleTableTest, RowsFillEveryField) {
  const std::u16string sep(1, platform::kPathSeparator);
  // Tavra67 is a loader name, yet it selects the same Lumx row as Vyr6; "Start" below is in no row
  // and takes Lumb.
  const LauncherRole lumx = SelectRole(RoleFileName(u"Tavra67"));
  EXPECT_EQ(lumx.RetrievalExe, u"Lumb.Lumx.exe");
  EXPECT_EQ(lumx.PrintExe, u"Lumb.PrintX.exe");
  EXPECT_EQ(lumx.LoaderExe, u"Lumb.LoaderX.exe");
  EXPECT_EQ(lumx.DbIniName, u"Vyr6.db.ini");
  EXPECT_EQ(lumx.ProgIniName, u"Vyr6.prog.ini");
  EXPECT_EQ(lumx.DirName, u"Vyr6" + sep);

  const LauncherRole lumb = SelectRole(RoleFileName(u"Start"));
  EXPECT_EQ(lumb.RetrievalExe, u"Lumb.Lumb.exe");
  EXPECT_EQ(lumb.PrintExe, u"Lumb.PrintB.exe");
  EXPECT_EQ(lumb.LoaderExe, u"Lumb.Loader.exe");
  EXPECT_EQ(lumb.DbIniName, u"Vyr7.db.ini");
  EXPECT_EQ(lumb.ProgIniName, u"Vyr7.prog.ini");
  EXPECT_EQ(lumb.DirName, u"Vyr7" + sep);
}

class LauncherContextTest : public ::testing::Test {
 protected:
  // Program is built from Root in the initializer list, which works because Root is declared
  // before Program. Environment's home and TEMP point into Root, so the default folders stay below
  // the test's folder.
  LauncherContextTest() : Program(Root.Path() / "program") {
    Environment.SetHomeFolder(Root.Path() / "userhome");
    Environment.Set("TEMP", (Root.Path() / "usertemp").string());
    std::filesystem::create_directories(Program);
  }
  // The launcher installed under the name, with the system's executable suffix.
  std::u16string ExePath(std::u16string_view name) const {
    return platform::FromPath(Program) + platform::kPathSeparator + RoleFileName(name);
  }
  // A path below the test's folder, with the system's separators.
  std::u16string In(std::string_view relative) const {
    return platform::NormalizeSeparators(platform::FromPath(Root.Path() / relative));
  }
  // Runs CreateLauncherFolders with each temporary folder (relative to the
  // test's folder) and checks whether it was usable.
  void ExpectTempFoldersUsable(std::initializer_list<std::pair<const char*, bool>> cases) const {
    // Each case gets a fresh context and host. An unusable folder must give exactly "Не могу
    // создать каталог" with its path, and the home folder must exist in every case.
    for (const auto& [temp, usable] : cases) {
      SCOPED_TRACE(temp);
      LauncherContext context;
      context.HomeDir = In("home/");
      context.TempDir = In(temp);
      FilesOnlyHost host;
      std::u16string errorMessage;
      EXPECT_EQ(CreateLauncherFolders(context, host, errorMessage), usable);
      EXPECT_EQ(errorMessage, usable ? u"" : u"Не могу создать каталог " + context.TempDir);
      EXPECT_TRUE(std::filesystem::is_directory(Root.Path() / "home"));
    }
  }

  TempDir Root;
  std::filesystem::path Program;
  ScopedEnvironment Environment;
};

TEST_F(LauncherContextTest, SettingsSectionIsTheBaseNameInTheRolesSettingsFile) {
  // Only the section named by the base name counts, so for Tavra67 the [Vyr6] section is ignored.
  // A HomePath without a closing slash still yields a folder ending in a separator.
  WriteText(Program / "Vyr6.prog.ini",
            "[Vyr6]\nHomePath=/wrong/\n[Tavra67]\nHomePath=" + (Root.Path() / "h67").string() +
                "\nTempPath=" + (Root.Path() / "t67").string() + "/\n");
  // Tavra67 belongs to Lumx and reads Vyr6.prog.ini, so this [Tavra67] is never read. [Start] sets
  // only HomePath and [a.b] only TempPath, leaving the other folder to the user's default.
  WriteText(Program / "Vyr7.prog.ini",
            "[Tavra67]\nHomePath=/wrong/\n[Start]\nHomePath=" + (Root.Path() / "hs/").string() +
                "\n[a.b]\nTempPath=" + (Root.Path() / "tab").string() + "\n");

  const LauncherContext tavra = DeriveLauncherContext(ExePath(u"Tavra67"));
  EXPECT_EQ(tavra.ExeDir, platform::FromPath(Program) + platform::kPathSeparator);
  EXPECT_EQ(tavra.ExeFileName, RoleFileName(u"Tavra67"));
  EXPECT_EQ(tavra.BaseName, u"Tavra67");
  EXPECT_EQ(tavra.HomeDir, In("h67/"));
  EXPECT_EQ(tavra.TempDir, In("t67/"));

  const LauncherContext start = DeriveLauncherContext(ExePath(u"Start"));
  EXPECT_EQ(start.Role.FamilyName, u"Lumb");
  EXPECT_EQ(start.HomeDir, In("hs/"));
  EXPECT_EQ(start.TempDir, In("usertemp/Vyr7/"));

  // Only the last dot ends the base name: "a.b.exe" gives the section [a.b].
  const LauncherContext dotted = DeriveLauncherContext(platform::FromPath(Program / "a.b.exe"));
  EXPECT_EQ(dotted.ExeFileName, u"a.b.exe");
  EXPECT_EQ(dotted.BaseName, u"a.b");
  EXPECT_EQ(dotted.HomeDir, In("userhome/QLTR/Vyr7/"));
  EXPECT_EQ(dotted.TempDir, In("tab/"));
}

TEST_F(LauncherContextTest, WithoutSettingsTheFamilyFoldersOfTheUserAreTaken) {
  // HomePath "C:" and TempPath "ab" are not taken; the expected folders are the Vyr6 family
  // defaults under the user's home and TEMP.
  WriteText(Program / "Vyr6.prog.ini", "[Vyr67]\nHomePath=C:\nTempPath=ab\n");
  const LauncherContext vyr67 = DeriveLauncherContext(ExePath(u"Vyr67"));
  EXPECT_EQ(vyr67.HomeDir, In("userhome/QLTR/Vyr6/"));
  EXPECT_EQ(vyr67.TempDir, In("usertemp/Vyr6/"));

  // Lower-case "vyr67" is in no row, so it falls to Lumb and the Vyr7 defaults.
  const LauncherContext lower = DeriveLauncherContext(ExePath(u"vyr67"));
  EXPECT_EQ(lower.HomeDir, In("userhome/QLTR/Vyr7/"));
  EXPECT_EQ(lower.TempDir, In("usertemp/Vyr7/"));
}

TEST_F(LauncherContextTest, ATemporaryFolderThatCannotBeMadeIsHandedOnAsBefore) {
  WriteText(Root.Path() / "blocker", "a file, not a folder");
  // A path below a regular file cannot be created, yet it still counts as usable.
  ExpectTempFoldersUsable({{"fresh/temp/", true}, {"blocker/temp/", true}});
}

TEST_F(LauncherContextTest, ATemporaryFolderThatIsASymlinkOrAnotherUsersIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "symlinks and owners: on Windows TEMP is the user's own";
#else
  namespace fs = std::filesystem;
  fs::create_directories(Root.Path() / "elsewhere");
  fs::create_directory_symlink(Root.Path() / "elsewhere", Root.Path() / "linked");
  fs::create_directory_symlink(Root.Path() / "nowhere", Root.Path() / "dangling");
  // Only root can give a folder another owner id. Without root, "foreign" does not exist
  // beforehand, so it is created and is usable.
  const bool root = geteuid() == 0;
  if (root) {
    fs::create_directory(Root.Path() / "foreign");
    ASSERT_EQ(chown((Root.Path() / "foreign").c_str(), 65534, 65534), 0);
  }
  ExpectTempFoldersUsable({{"linked/", false},
                           {"dangling/", false},
                           {"linked/inner/", true},  // only the last component counts
                           {"foreign/", !root}});
  // Refusing the dangling link created nothing at its target.
  EXPECT_FALSE(fs::exists(Root.Path() / "nowhere"));
#endif
}

}  // namespace
