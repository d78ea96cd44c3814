// Files on Linux: symlinks, mode bits, owners, and the in-use rule found from
// /proc, which follows the file and not its name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "Environment.h"
#include "FileHolder.h"
#include "Files.h"
#include "OtherUser.h"
#include "PlatformError.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The platform functions take UTF-16 paths; FromPath converts the test's filesystem paths to them.
std::u16string U(const fs::path& path) {
  return FromPath(path);
}

// Includes the set-user-id, set-group-id and sticky bits; a path that stat cannot reach leaves
// info zeroed, so it gives 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Names in the folder, to see that an interrupted save leaves no file.
std::vector<std::string> Listing(const fs::path& folder) {
  // Sorted, so the result compares equal to a sorted list whatever order the folder is read in.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesLinuxTest : public ::testing::Test {
 protected:
  TempDir Dir;
  // Every path a test uses lies inside its own fresh TempDir.
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
};

TEST_F(FilesLinuxTest, ASymlinkToAFileIsAFile) {
  WriteText(P("file"), "x");
  fs::create_symlink(P("file"), P("link"));
  // FileExists uses stat, which follows the link to the regular file behind it.
  EXPECT_TRUE(FileExists(U(P("link"))));
  EXPECT_FALSE(FolderExists(U(P("link"))));
}

TEST_F(FilesLinuxTest, ForceFoldersMakesAllParentsPrivate) {
  const fs::path deep = P("one/two/three");
  // The trailing separator is stripped first. Each level is made with mode 0700, and a umask can
  // only clear bits, so no group or other bit (077) can appear.
  ASSERT_TRUE(ForceFolders(U(deep) + u"/"));
  for (const fs::path& folder : {P("one"), P("one/two"), deep}) {
    EXPECT_EQ(ModeOf(folder) & 077, 0u) << folder;
  }
}

TEST_F(FilesLinuxTest, ForceTempFolderRefusesSymlinkAndForeignFolder) {
  ASSERT_TRUE(ForceTempFolder(U(P("own/temp"))));

  fs::create_directory(P("target"));
  fs::create_directory_symlink(P("target"), P("link"));
  // ForceFolders gets EEXIST from mkdir, and stat follows the link to a folder, so it succeeds.
  EXPECT_TRUE(ForceFolders(U(P("link")))) << "ForceFolders follows the link";
  EXPECT_FALSE(ForceTempFolder(U(P("link"))));
  // The trailing separator is removed before lstat, so the link itself is examined rather than the
  // folder it points to.
  EXPECT_FALSE(ForceTempFolder(U(P("link")) + u"/"));
  // lstat looks only at "inner", a real folder reached through the link.
  EXPECT_TRUE(ForceTempFolder(U(P("link/inner")))) << "only the last component is checked";
  fs::create_directory_symlink(P("nowhere"), P("dangling"));
  // lstat sees the dangling link, so the check refuses it before ForceFolders could mkdir through
  // it.
  EXPECT_FALSE(ForceTempFolder(U(P("dangling"))));
  EXPECT_FALSE(fs::exists(P("nowhere"))) << "nothing is made through the link";

  // Unsafe: exists as a symlink or belongs to another user. Missing is not.
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("link")) + u"/"));
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("dangling"))));
  EXPECT_FALSE(IsUnsafeTempFolder(U(P("own/temp"))));
  EXPECT_FALSE(IsUnsafeTempFolder(U(P("missing"))));
  // An empty path makes IsLinkOrOthers return false, and "" does not start with the user's folder
  // plus "/".
  EXPECT_FALSE(IsUnsafeTempFolder(u""));

  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  fs::create_directory(P("foreign"));
  // Not a link, but st_uid differs from geteuid, which is enough to refuse it.
  ASSERT_EQ(chown(P("foreign").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("foreign"))));
  EXPECT_FALSE(ForceTempFolder(U(P("foreign"))));
}

// The user's own folder under /tmp, tried as a user id that no one has, so
// that no real folder of a user is touched: made private when missing, and
// refused when someone else put a symlink or a folder of their own there.
TEST_F(FilesLinuxTest, TheUsersOwnTmpFolderIsMadePrivateAndRefusedWhenPlanted) {
  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const UnusedUserTmpFolder unused;
  ASSERT_EQ(unused.WhyNotUsable(), "");
  const fs::path& own = unused.Folder;
  // The trailing "/" checks that separator stripping still finds the planted entry; HoldsAsUser
  // runs the lambda under the unused ids.
  const auto forceInOwn = [] {
    return ForceTempFolder(UserPrivateTmpFolder() + u"/Vyr6/") &&
           FolderExists(UserPrivateTmpFolder() + u"/Vyr6");
  };

  // The folder is missing at first, so ForceFolders creates it as that user with mode 0700, as the
  // lstat checks below confirm.
  EXPECT_TRUE(HoldsAsUser(unused.Ids, forceInOwn));
  struct stat info {};
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, unused.Ids.User);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  // Removed, so the next two rounds can plant something at the same place.
  fs::remove_all(own);

  fs::create_directory(P("target"));
  ASSERT_EQ(chown(P("target").c_str(), unused.Ids.User, unused.Ids.Group), 0);
  // The link points to a folder the user owns. "Vyr6" below it does not exist, but the refusal
  // comes from own itself being a symlink.
  fs::create_directory_symlink(P("target"), own);
  EXPECT_FALSE(HoldsAsUser(unused.Ids, forceInOwn)) << "a symlink in its place";
  fs::remove(own);

  fs::create_directory(own);
  fs::permissions(own, fs::perms::all);
  // Mode 0777 would let the user write here, but the owner check alone refuses it, before
  // ForceFolders could make "Vyr6".
  ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(HoldsAsUser(unused.Ids, forceInOwn)) << "another user's folder in its place";
  EXPECT_FALSE(fs::exists(own / "Vyr6")) << "nothing is made in it";
}

TEST_F(FilesLinuxTest, InUseFollowsTheFileNotItsName) {
  WriteText(P("old"), "held");
  // The holder keeps the original file open; after the rename it is reached only as "renamed",
  // while "old" names a new file nobody holds.
  FileHolder holder(P("old"), kLoadedUse);
  fs::rename(P("old"), P("renamed"));
  WriteText(P("old"), "a new file under the old name");
  EXPECT_TRUE(IsFileInUse(U(P("renamed"))));
  EXPECT_FALSE(IsFileInUse(U(P("old"))));
  EXPECT_TRUE(RemoveFile(U(P("old"))));
}

TEST_F(FilesLinuxTest, SaveFileAtomicallyKeepsTheOldModeOrGivesTheUsualOne) {
  const std::vector<std::uint8_t> bytes{'x'};
  // fchmod is not affected by the umask, so a new file gets exactly kNewFileMode.
  SaveFileAtomically(U(P("new.bin")), bytes);
  EXPECT_EQ(ModeOf(P("new.bin")), 0644u);
  WriteText(P("old.bin"), "old");
  // The existing file's mode, 0600, is read by stat and applied to the temporary file before it is
  // renamed over.
  fs::permissions(P("old.bin"), fs::perms::owner_read | fs::perms::owner_write);
  SaveFileAtomically(U(P("old.bin")), bytes);
  EXPECT_EQ(ModeOf(P("old.bin")), 0600u) << "the old file's mode is kept";
}

TEST_F(FilesLinuxTest, SaveFileAtomicallyFailureGivesTheSystemsReason) {
  fs::create_directory(P("folder"));
  WriteText(P("file"), "kept");
  struct Case {
    fs::path Target;
    std::string Reason;
  } cases[] = {
      {P("folder"), "Is a directory"},
      {P("file/below"), "Not a directory"},
      {P("missing/file"), "No such file or directory"},
  };
  // For "folder", both routes write and then fail at rename with EISDIR. For "file/below", ENOTDIR
  // comes from the O_TMPFILE open and then from mkstemp. For "missing/file", ENOENT comes the same
  // way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    try {
      SaveFileAtomically(U(c.Target), std::vector<std::uint8_t>{'x'});
      ADD_FAILURE() << "no error raised";
    } catch (const PlatformError& error) {
      // The message quotes the path as given and adds the system's text for the errno of the named
      // route.
      EXPECT_EQ(std::string(error.what()),
                "Cannot create file \"" + c.Target.string() + "\". " + c.Reason);
    }
  }
}

TEST_F(FilesLinuxTest, AFailedReadGivesTheSystemsReason) {
  fs::create_directory(P("folder"));
  WriteText(P("file"), "bytes");
  fs::create_symlink(P("missing"), P("dangling"));
  struct Case {
    fs::path File;
    std::string Reason;
  } cases[] = {
      {P("missing"), "No such file or directory"}, {P("dangling"), "No such file or directory"},
      {P("file/below"), "Not a directory"},        {P("folder"), "Is a directory"},
      {"/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::string reason;
    EXPECT_FALSE(ReadFileBytes(U(c.File), &reason));
    EXPECT_EQ(reason, c.Reason);
  }
  // A successful read must leave the reason string untouched.
  std::string untouched = "as it was";
  EXPECT_EQ(ReadFileBytes(U(P("file")), &untouched),
            std::vector<std::uint8_t>({'b', 'y', 't', 'e', 's'}));
  EXPECT_EQ(untouched, "as it was");
}

TEST_F(FilesLinuxTest, AFileTheUserMayNotReadGivesPermissionDenied) {
  const std::string why = WhyUsersCannotBeSwitched();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::optional<UserIds> nobody = FindUser("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  // Others get only search permission on the folder, so they can reach "secret", while its mode
  // 0600 refuses them the read.
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  WriteText(P("secret"), "x");
  fs::permissions(P("secret"), fs::perms::owner_read | fs::perms::owner_write);
  const std::u16string file = U(P("secret"));
  EXPECT_TRUE(HoldsAsUser(*nobody, [&] {
    std::string reason;
    return !ReadFileBytes(file, &reason) && reason == "Permission denied";
  }));
}

TEST_F(FilesLinuxTest, LeftTemporaryFilesAreOursOldAndPlain) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto plant = [&](const std::string& name) {
    WriteText(P(name), "left");
    fs::last_write_time(P(name), old);
  };
  plant(".a.vyrsave-AAAAAA");
  plant(".Lumb.Loader.exe.vyrsave-x1y2z3");
  plant(".a.vyrsave-AAAAA");  // resembles it
  plant(".a.AAAAAA");         // the older naming
  plant("a.vyrsave-AAAAAA");  // not hidden
  WriteText(P(".fresh.vyrsave-BBBBBB"), "a save under way");
  fs::create_directory(P(".folder.vyrsave-CCCCCC"));
  // fstatat without following links sees a symlink, not a regular file, so this entry is skipped,
  // as is the folder.
  fs::create_symlink(P(".a.vyrsave-AAAAAA"), P(".link.vyrsave-DDDDDD"));
  std::vector<std::string> expected{".Lumb.Loader.exe.vyrsave-x1y2z3", ".a.vyrsave-AAAAAA"};
  if (geteuid() == 0) {
    plant(".foreign.vyrsave-EEEEEE");
    // Owned by another uid, this file fails the st_uid check, so it is absent from expected.
    ASSERT_EQ(lchown(P(".foreign.vyrsave-EEEEEE").c_str(), 65534, 65534), 0);
  }

  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  std::vector<std::string> found;
  for (const std::u16string& path : FindLeftTemporaryFiles(U(Dir.Path()), before)) {
    found.push_back(ToPath(path).filename());
    // Each result is the folder with one "/" added, followed by the entry's name.
    EXPECT_EQ(ToPath(path).parent_path(), Dir.Path());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(FindLeftTemporaryFiles(U(Dir.Path()) + u"/", before).size(), expected.size());
  // opendir fails on a missing folder, and the result is then empty.
  EXPECT_TRUE(FindLeftTemporaryFiles(U(P("missing")), before).empty());
}

// A process killed while it writes a save leaves no file of its own: the bytes
// go to an unnamed file, which vanishes with the process.
TEST_F(FilesLinuxTest, AProcessKilledInTheMiddleOfASaveLeavesNothing) {
  // The same O_TMPFILE open that SaveThroughUnnamedFile tries. Without it the named route would
  // leave a visible temporary file, and the test's claim would not hold.
  const int probe = open(Dir.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system offers no unnamed files";
  close(probe);

  const fs::path target = P("Lumb.Loader.exe");
  // 64 << 20 bytes (67,108,864), large enough that a save takes long enough to be caught
  // mid-write.
  const std::vector<std::uint8_t> bytes(64u << 20, 0x5A);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    // The child saves until it is killed and never returns to the test body.
    for (;;) SaveFileAtomically(U(target), bytes);
  }
  // Kill it while it writes: as soon as it holds a file of the folder open.
  const fs::path descriptors = "/proc/" + std::to_string(saver) + "/fd";
  bool writing = false;
  // Polls up to 20000 times, 100 microseconds apart, for a descriptor whose link target lies in
  // the test folder.
  for (int attempt = 0; attempt < 20000 && !writing; ++attempt) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      const std::string file = fs::read_symlink(entry.path(), error).string();
      writing = writing || file.starts_with(Dir.Path().string());
    }
    if (!writing) usleep(100);
  }
  kill(saver, SIGKILL);
  waitpid(saver, nullptr, 0);
  ASSERT_TRUE(writing) << "the save was never seen writing";
  const std::vector<std::string> left = Listing(Dir.Path());
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"Lumb.Loader.exe"});
  if (fs::exists(target)) {
    // The rename comes only after the whole write, so any target present holds every byte.
    EXPECT_EQ(fs::file_size(target), bytes.size()) << "never a torn file";
  }
}

// Other starts of the user save fresh copies of a program while one starts
// it: a save never leaves the program's name on a file still open for
// writing, which the system refuses to run ("Text file busy").
TEST_F(FilesLinuxTest, AProgramSavedOverByAnotherProcessCanAlwaysBeStarted) {
  const fs::path program = P("Lumb.Lumx.exe");
  // Not a program the system knows how to run: each start ends at once,
  // after the check for writers.
  const std::vector<std::uint8_t> bytes(4096, 0x5A);
  SaveFileAtomically(U(program), bytes);
  // Later saves copy this mode from the existing file, so every replacement stays executable.
  fs::permissions(program, fs::perms::owner_all);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    // Unflushed saves skip fsync, so replacements come faster and overlap more starts.
    for (;;) SaveFileAtomically(U(program), bytes, SaveDurability::Unflushed);
  }
  int busy = 0;
  constexpr int kStarts = 5000;
  for (int start = 0; start < kStarts; ++start) {
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t started = 0;
    // posix_spawn returns its error code directly rather than setting errno.
    const int error = posix_spawn(&started, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error == 0) waitpid(started, nullptr, 0);
    busy += error == ETXTBSY;
  }
  kill(saver, SIGKILL);
  waitpid(saver, nullptr, 0);
  EXPECT_EQ(busy, 0) << "of " << kStarts << " starts";
}

}  // namespace
