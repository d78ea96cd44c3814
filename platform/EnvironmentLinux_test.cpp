// The environment on Linux: HOME and the password database, TEMP, TMPDIR,
// XDG_RUNTIME_DIR and the user's own folder under /tmp, the invocation path
// and PATH lookup.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Environment.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A set HOME wins. An unset HOME and an empty one both fall to the password entry of getuid(),
// because UserHomeFolder only tests the value for emptiness.
TEST(EnvironmentTest, HomeFallsBackToThePasswordDatabase) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/home/from-variable");
  EXPECT_EQ(UserHomeFolder(), u"/home/from-variable");
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // The first value leaves HOME unset and the second sets it to ""; each must give the same
  // password database folder.
  for (const std::optional<std::string>& home : {std::optional<std::string>(), {""}}) {
    environment.Set("HOME", home);
    EXPECT_EQ(UserHomeFolder(), FromUtf8(entry->pw_dir));
  }
}

TEST(EnvironmentTest, TempFolderTakesTempThenTmpdirThenOwnRuntimeFolderThenOwnTmpFolder) {
  TempDir dir;
  const std::string runtime = dir.Path().string();
  const std::string file = (dir.Path() / "file").string();
  // A regular file, used by the last case as XDG_RUNTIME_DIR, which the S_ISDIR check has to
  // reject.
  std::ofstream(file) << "x";
  // Built the same way as UserPrivateTmpFolder, from the effective uid: uid 1000 gives
  // "/tmp/vyr-1000".
  const std::u16string own = u"/tmp/vyr-" + FromUtf8(std::to_string(geteuid()));
  EXPECT_EQ(UserPrivateTmpFolder(), own);
  using Value = std::optional<std::string>;
  // std::nullopt stands for an unset variable. The cases walk down the chain: a set value wins, an
  // empty one counts as unset, and the runtime folder must exist and be a folder. The cases that
  // expect runtime rely on dir being owned by the effective user.
  struct Case {
    Value Temp, Tmpdir, Runtime;
    std::u16string Expected;
  } cases[] = {
      {"/t1", "/t2", runtime, u"/t1"},
      {std::nullopt, "/t2", runtime, u"/t2"},
      {"", "/t2", runtime, u"/t2"},
      {std::nullopt, std::nullopt, runtime, FromUtf8(runtime)},
      {"", "", runtime, FromUtf8(runtime)},
      {std::nullopt, std::nullopt, std::nullopt, own},
      {std::nullopt, std::nullopt, "", own},
      {std::nullopt, std::nullopt, runtime + "/missing", own},
      {std::nullopt, std::nullopt, file, own},  // not a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Runtime.value_or("(unset)"));
    // All three variables are set in every round, so no case inherits a value from the one before.
    ScopedEnvironment environment;
    environment.Set("TEMP", c.Temp);
    environment.Set("TMPDIR", c.Tmpdir);
    environment.Set("XDG_RUNTIME_DIR", c.Runtime);
    EXPECT_EQ(UserTempFolder(), c.Expected);
  }
}

// Only root can chown a folder to another uid. That is the one way to reach the st_uid ==
// geteuid() refusal, which the cases above never reach.
TEST(EnvironmentTest, AnotherUsersRuntimeFolderIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempDir dir;
  const fs::path runtime = dir.Path() / "runtime";
  fs::create_directory(runtime);
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // The owner becomes nobody while the effective uid stays 0, so UserTempFolder falls through to
  // "/tmp/vyr-0".
  ASSERT_EQ(chown(runtime.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ScopedEnvironment environment;
  environment.Set("TEMP", std::nullopt);
  environment.Set("TMPDIR", std::nullopt);
  environment.Set("XDG_RUNTIME_DIR", runtime.string());
  EXPECT_EQ(UserTempFolder(), UserPrivateTmpFolder());
}

// Gives each test a bin folder holding the executable Vyr6, a symlink Vyr67 to it and a plain file
// NotExecutable. It also makes cwd the working folder, so relative argv0 values resolve against
// it.
class InvocationPathTest : public ::testing::Test {
 protected:
  TempDir Dir;
  ScopedEnvironment Environment;
  fs::path OldWorkingFolder = fs::current_path();

  void SetUp() override {
    fs::create_directories(Dir.Path() / "bin");
    fs::create_directories(Dir.Path() / "cwd");
    MakeProgram(Dir.Path() / "bin" / "Vyr6");
    fs::create_symlink(Dir.Path() / "bin" / "Vyr6", Dir.Path() / "bin" / "Vyr67");
    std::ofstream(Dir.Path() / "bin" / "NotExecutable") << "x";
    fs::current_path(Dir.Path() / "cwd");
  }
  // The working folder is shared by the whole process, so it is put back here for the tests that
  // follow.
  void TearDown() override { fs::current_path(OldWorkingFolder); }

  static void MakeProgram(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    // The owner's execute bit is what access(X_OK) in IsExecutableFile looks for.
    fs::permissions(file, fs::perms::owner_all);
  }
};

TEST_F(InvocationPathTest, MadeAbsoluteOrFoundOnPathWithoutResolvingLinks) {
  const std::string root = Dir.Path().string();
  MakeProgram(Dir.Path() / "cwd" / "Tavra6");
  // The missing first entry just fails the regular-file check, and the search goes on to bin.
  Environment.Set("PATH", "/nonexistent:" + root + "/bin");
  // "Vyr67" has no slash, so it is found on PATH and the link is kept. "./Tavra6" and
  // "../bin/Vyr6" skip PATH; the "." is dropped but ".." stays. "NotExecutable" is not found, so
  // it stays bare and is made absolute against cwd.
  struct Case {
    std::string Argv0;
    std::string Expected;
  } cases[] = {
      {root + "/bin/Vyr6", root + "/bin/Vyr6"},
      {root + "/bin/Vyr67", root + "/bin/Vyr67"},  // the link's own name
      {"Vyr67", root + "/bin/Vyr67"},              // found on PATH, link kept
      {"./Tavra6", root + "/cwd/Tavra6"},
      {"../bin/Vyr6", root + "/cwd/../bin/Vyr6"},
      {"NotExecutable", root + "/cwd/NotExecutable"},  // not on PATH: working folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argv0);
    SetInvocationPath(c.Argv0.c_str());
    EXPECT_EQ(ToUtf8(ExecutablePath()), c.Expected);
  }
}

// With PATH a:c:b, the tool in a lacks the execute bit and the one in c is a folder, so b is the
// first entry that counts.
TEST(ProgramOnPathTest, FindsTheFirstExecutableEntry) {
  TempDir dir;
  ScopedEnvironment environment;
  for (const char* folder : {"a", "b", "c"}) fs::create_directory(dir.Path() / folder);
  std::ofstream(dir.Path() / "a" / "tool") << "not executable";
  std::ofstream(dir.Path() / "b" / "tool") << "#!/bin/sh\n";
  fs::permissions(dir.Path() / "b" / "tool", fs::perms::owner_all);
  fs::create_directory(dir.Path() / "c" / "tool");
  environment.Set("PATH", (dir.Path() / "a").string() + ":" + (dir.Path() / "c").string() + ":" +
                              (dir.Path() / "b").string());
  EXPECT_EQ(FindProgramOnPath(u"tool"), FromPath(dir.Path() / "b" / "tool"));
  EXPECT_EQ(FindProgramOnPath(u"absent"), u"");
  // With PATH unset, getenv returns null and FindOnPath returns empty at once, without trying the
  // working folder.
  environment.Set("PATH", std::nullopt);
  EXPECT_EQ(FindProgramOnPath(u"tool"), u"");
}

}  // namespace
