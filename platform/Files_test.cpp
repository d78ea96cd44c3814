#include "Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileHolder.h"
#include "PlatformError.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::u16string U(const fs::path& path) {
  return FromPath(path);
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Names in the folder, to see that a failed save leaves no temporary file.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public ::testing::Test {
 protected:
  TempDir Dir;
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
};

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
  WriteText(P("file"), "x");
  fs::create_directory(P("folder"));
  fs::create_symlink(P("file"), P("link"));
  struct Case {
    std::u16string Path;
    bool IsFile;
    bool IsFolder;
  } cases[] = {
      {U(P("file")), true, false},
      {U(P("folder")), false, true},
      {U(P("folder")) + u"/", false, true},
      {U(P("link")), true, false},
      {U(P("missing")), false, false},
      {U(P("file")) + u"/below", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Path));
    EXPECT_EQ(FileExists(c.Path), c.IsFile);
    EXPECT_EQ(FolderExists(c.Path), c.IsFolder);
  }
}

TEST_F(FilesTest, BackslashesCountAsSeparators) {
  fs::create_directories(P("a/b"));
  EXPECT_TRUE(FolderExists(U(Dir.Path()) + u"\\a\\b"));
}

TEST_F(FilesTest, ForceFoldersMakesAllParentsPrivate) {
  const fs::path deep = P("one/two/three");
  ASSERT_TRUE(ForceFolders(U(deep) + u"/"));
  for (const fs::path& folder : {P("one"), P("one/two"), deep}) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ModeOf(folder) & 077, 0u) << folder;
  }
  EXPECT_TRUE(ForceFolders(U(deep))) << "an existing folder counts as made";
}

TEST_F(FilesTest, ForceFoldersFailsBelowAFile) {
  WriteText(P("file"), "x");
  EXPECT_FALSE(ForceFolders(U(P("file/sub"))));
  EXPECT_FALSE(ForceFolders(U(P("file"))));
  EXPECT_FALSE(ForceFolders(u""));
}

TEST_F(FilesTest, ForceTempFolderRefusesSymlinkAndForeignFolder) {
  ASSERT_TRUE(ForceTempFolder(U(P("own/temp"))));

  fs::create_directory(P("target"));
  fs::create_directory_symlink(P("target"), P("link"));
  EXPECT_TRUE(ForceFolders(U(P("link")))) << "ForceFolders follows the link";
  EXPECT_FALSE(ForceTempFolder(U(P("link"))));
  EXPECT_FALSE(ForceTempFolder(U(P("link")) + u"/"));
  EXPECT_TRUE(ForceTempFolder(U(P("link/inner")))) << "only the last component is checked";
  fs::create_directory_symlink(P("nowhere"), P("dangling"));
  EXPECT_FALSE(ForceTempFolder(U(P("dangling"))));
  EXPECT_FALSE(fs::exists(P("nowhere"))) << "nothing is made through the link";

  // Unsafe: exists as a symlink or belongs to another user. Missing is not.
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("link")) + u"/"));
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("dangling"))));
  EXPECT_FALSE(IsUnsafeTempFolder(U(P("own/temp"))));
  EXPECT_FALSE(IsUnsafeTempFolder(U(P("missing"))));
  EXPECT_FALSE(IsUnsafeTempFolder(u""));

  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  fs::create_directory(P("foreign"));
  ASSERT_EQ(chown(P("foreign").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(IsUnsafeTempFolder(U(P("foreign"))));
  EXPECT_FALSE(ForceTempFolder(U(P("foreign"))));
}

TEST_F(FilesTest, RemoveFileDeletesAFileNotInUse) {
  WriteText(P("file"), "x");
  EXPECT_FALSE(IsFileInUse(U(P("file"))));
  EXPECT_TRUE(RemoveFile(U(P("file"))));
  EXPECT_FALSE(fs::exists(P("file")));
  EXPECT_FALSE(RemoveFile(U(P("file")))) << "a missing file is not deleted";
  fs::create_directory(P("folder"));
  EXPECT_FALSE(RemoveFile(U(P("folder"))));
  EXPECT_TRUE(fs::exists(P("folder")));
}

TEST_F(FilesTest, FileInUseIsNotDeleted) {
  const fs::path program = P("sleeper");
  fs::copy_file("/bin/sleep", program);
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
  WriteText(P("data"), "held");

  struct Case {
    const char* Name;
    fs::path File;
    FileHolder::Use Use;
    std::vector<std::string> Arguments;
  } cases[] = {
      {"open", P("data"), FileHolder::Use::Open, {}},
      {"mapped", P("data"), FileHolder::Use::Map, {}},
      {"executed", program, FileHolder::Use::Execute, {"600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      FileHolder holder(c.File, c.Use, c.Arguments);
      EXPECT_TRUE(IsFileInUse(U(c.File)));
      EXPECT_FALSE(RemoveFile(U(c.File)));
      EXPECT_TRUE(fs::exists(c.File));
    }
    EXPECT_FALSE(IsFileInUse(U(c.File)));
  }
  EXPECT_TRUE(RemoveFile(U(program)));
}

TEST_F(FilesTest, InUseFollowsTheFileNotItsName) {
  WriteText(P("old"), "held");
  FileHolder holder(P("old"), FileHolder::Use::Open);
  fs::rename(P("old"), P("renamed"));
  WriteText(P("old"), "a new file under the old name");
  EXPECT_TRUE(IsFileInUse(U(P("renamed"))));
  EXPECT_FALSE(IsFileInUse(U(P("old"))));
  EXPECT_TRUE(RemoveFile(U(P("old"))));
}

TEST_F(FilesTest, SaveFileAtomicallyWritesAndReplaces) {
  const std::vector<std::uint8_t> bytes{'a', 0, 'b', 0xFF};
  SaveFileAtomically(U(P("new.bin")), bytes);
  EXPECT_EQ(ReadText(P("new.bin")), std::string("a\0b\xFF", 4));
  EXPECT_EQ(ModeOf(P("new.bin")), 0644u);

  WriteText(P("old.bin"), "old content that is longer");
  fs::permissions(P("old.bin"), fs::perms::owner_read | fs::perms::owner_write);
  SaveFileAtomically(U(P("old.bin")), bytes);
  EXPECT_EQ(ReadText(P("old.bin")), std::string("a\0b\xFF", 4));
  EXPECT_EQ(ModeOf(P("old.bin")), 0600u) << "the old file's mode is kept";

  SaveFileAtomically(U(P("empty")), {});
  EXPECT_TRUE(fs::is_regular_file(P("empty")));
  EXPECT_EQ(fs::file_size(P("empty")), 0u);
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"empty", "new.bin", "old.bin"}));
}

TEST_F(FilesTest, SaveFileAtomicallyFailureNamesTheFileAndTheReason) {
  fs::create_directory(P("folder"));
  WriteText(P("folder/inside"), "kept");
  WriteText(P("file"), "kept");
  const std::vector<std::uint8_t> bytes{'x'};
  struct Case {
    fs::path Target;
    std::string Reason;
  } cases[] = {
      {P("folder"), "Is a directory"},
      {P("file/below"), "Not a directory"},
      {P("missing/file"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    try {
      SaveFileAtomically(U(c.Target), bytes);
      ADD_FAILURE() << "no error raised";
    } catch (const PlatformError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot create file \"" + c.Target.string() + "\". " + c.Reason);
    }
  }
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"file", "folder"}));
  EXPECT_EQ(Listing(P("folder")), (std::vector<std::string>{"inside"}));
  EXPECT_EQ(ReadText(P("file")), "kept");
}

}  // namespace
