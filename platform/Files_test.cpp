/*
 * Exercises the platform file functions on real files inside a temporary folder: existence checks,
 * folder creation, deletion of files held open, atomic saves, moves into place and the recognition
 * of save temporaries. Each FilesTest object builds paths inside its own TempDir through P. U
 * turns those paths into the UTF-16 strings the functions take. Several tests compare sorted
 * folder listings, so that a save or move that leaves a stray temporary file fails.
 */
#include "Files.h"

#include <gtest/gtest.h>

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

// The functions under test take UTF-16 paths; FromPath converts a filesystem path to one.
std::u16string U(const fs::path& path) {
  return FromPath(path);
}

// Names in the folder, to see that a failed save leaves no temporary file.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so that comparing against a literal list does not depend on the order in which the
  // folder is iterated.
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public ::testing::Test {
 protected:
  TempDir Dir;
  // Names with slashes reach subfolders, as in P("one/two/three").
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
};

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
  WriteText(P("file"), "x");
  fs::create_directory(P("folder"));
  // A trailing "/" still names the folder, a path that goes on below a file is neither a file nor
  // a folder, and the empty path is neither.
  struct Case {
    std::u16string Path;
    bool IsFile;
    bool IsFolder;
  } cases[] = {
      {U(P("file")), true, false},
      {U(P("folder")), false, true},
      {U(P("folder")) + u"/", false, true},
      {U(P("missing")), false, false},
      {U(P("file")) + u"/below", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    // Tags any failure with the path of the case that produced it.
    SCOPED_TRACE(ToUtf8(c.Path));
    EXPECT_EQ(FileExists(c.Path), c.IsFile);
    EXPECT_EQ(FolderExists(c.Path), c.IsFolder);
  }
}

TEST_F(FilesTest, BackslashesCountAsSeparators) {
  fs::create_directories(P("a/b"));
  // Backslashes are accepted as separators even where the system uses "/".
  EXPECT_TRUE(FolderExists(U(Dir.Path()) + u"\\a\\b"));
}

TEST_F(FilesTest, ForceFoldersMakesAllParents) {
  const fs::path deep = P("one/two/three");
  // A trailing "/" is accepted. ASSERT stops the test here, because the checks below only make
  // sense once the folders exist.
  ASSERT_TRUE(ForceFolders(U(deep) + u"/"));
  for (const fs::path& folder : {P("one"), P("one/two"), deep})
    EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(ForceFolders(U(deep))) << "an existing folder counts as made";
  // ForceTempFolder creates a nested path, "own/temp", in one call as well.
  EXPECT_TRUE(ForceTempFolder(U(P("own/temp"))));
}

TEST_F(FilesTest, ForceFoldersFailsBelowAFile) {
  WriteText(P("file"), "x");
  // Fails when a file sits where a folder is needed, when the target is itself a file, and on the
  // empty path.
  EXPECT_FALSE(ForceFolders(U(P("file/sub"))));
  EXPECT_FALSE(ForceFolders(U(P("file"))));
  EXPECT_FALSE(ForceFolders(u""));
}

TEST_F(FilesTest, RemoveFileDeletesAFileNotInUse) {
  WriteText(P("file"), "x");
  EXPECT_FALSE(IsFileInUse(U(P("file"))));
  EXPECT_TRUE(RemoveFile(U(P("file"))));
  EXPECT_FALSE(fs::exists(P("file")));
  EXPECT_FALSE(RemoveFile(U(P("file")))) << "a missing file is not deleted";
  fs::create_directory(P("folder"));
  // RemoveFile refuses a folder and leaves it in place.
  EXPECT_FALSE(RemoveFile(U(P("folder"))));
  EXPECT_TRUE(fs::exists(P("folder")));
}

TEST_F(FilesTest, FileInUseIsNotDeleted) {
  const SleeperProgram sleeper = Sleeper();
  const fs::path program = P("sleeper.exe");
  fs::copy_file(sleeper.File, program);
  // Adds the owner's execute bit so that FileHolder can start this copy under Use::Execute.
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
  WriteText(P("data"), "held");

  struct Case {
    const char* Name;
    fs::path File;
    FileHolder::Use Use;
    std::vector<std::string> Arguments;
  } cases[] = {
      {"open", P("data"), kLoadedUse, {}},
      {"mapped", P("data"), FileHolder::Use::Map, {}},
      {"executed", program, FileHolder::Use::Execute, sleeper.Arguments},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
#ifdef _WIN32
    // Wine lets a mapped file be deleted, unlike Windows; the rule is not ours.
    if (c.Use == FileHolder::Use::Map) continue;
#endif
    {
      FileHolder holder(c.File, c.Use, c.Arguments);
      EXPECT_TRUE(IsFileInUse(U(c.File)));
      EXPECT_FALSE(RemoveFile(U(c.File)));
      EXPECT_TRUE(fs::exists(c.File));
    }
    EXPECT_FALSE(IsFileInUse(U(c.File)));
  }
  // With every holder gone, the program copy can be deleted.
  EXPECT_TRUE(RemoveFile(U(program)));
}

TEST_F(FilesTest, SaveFileAtomicallyWritesAndReplaces) {
  // A 0 byte and 0xFF are included so that the check sees raw bytes, not a C string cut short at
  // the 0.
  const std::vector<std::uint8_t> bytes{'a', 0, 'b', 0xFF};
  SaveFileAtomically(U(P("new.bin")), bytes);
  EXPECT_EQ(ReadText(P("new.bin")), std::string("a\0b\xFF", 4));

  WriteText(P("old.bin"), "old content that is longer");
  // Replacing a longer file leaves exactly the 4 new bytes, with no tail of the old content.
  SaveFileAtomically(U(P("old.bin")), bytes);
  EXPECT_EQ(ReadText(P("old.bin")), std::string("a\0b\xFF", 4));

  // Empty data still creates a zero-length regular file.
  SaveFileAtomically(U(P("empty")), {});
  EXPECT_TRUE(fs::is_regular_file(P("empty")));
  EXPECT_EQ(fs::file_size(P("empty")), 0u);
  // Only the three targets remain, so no temporary file was left behind.
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"empty", "new.bin", "old.bin"}));
}

TEST_F(FilesTest, MoveIntoPlaceReplacesOnlyWhenAskedAndKeepsTheSourceOnFailure) {
  WriteText(P("new"), "new");
  WriteText(P("target"), "old");
  // An empty optional means success; a value describes the failure.
  EXPECT_EQ(MakeFileDurable(U(P("new"))), std::nullopt);
  // With replace false, an existing target makes the move fail, and both files keep their content.
  EXPECT_NE(MoveIntoPlace(U(P("new")), U(P("target")), false), std::nullopt);
  EXPECT_EQ(ReadText(P("target")), "old");
  EXPECT_EQ(ReadText(P("new")), "new");

  EXPECT_EQ(MoveIntoPlace(U(P("new")), U(P("target")), true), std::nullopt);
  EXPECT_EQ(ReadText(P("target")), "new");
  // Moving to an unused name needs no replace; the source name disappears.
  EXPECT_EQ(MoveIntoPlace(U(P("target")), U(P("fresh")), false), std::nullopt);
  EXPECT_EQ(Listing(Dir.Path()), std::vector<std::string>{"fresh"});

  EXPECT_NE(MakeFileDurable(U(P("missing"))), std::nullopt);
  // A missing source fails and leaves the existing "fresh" untouched.
  EXPECT_NE(MoveIntoPlace(U(P("missing")), U(P("fresh")), true), std::nullopt);
  EXPECT_EQ(ReadText(P("fresh")), "new");
}

TEST_F(FilesTest, SaveFileAtomicallyFailureNamesTheFileAndTheReason) {
  fs::create_directory(P("folder"));
  WriteText(P("folder/inside"), "kept");
  WriteText(P("file"), "kept");
  const std::vector<std::uint8_t> bytes{'x'};
  // Three targets that cannot be created: a folder, a path below a file, and a file in a missing
  // folder.
  for (const fs::path& target : {P("folder"), P("file/below"), P("missing/file")}) {
    SCOPED_TRACE(target);
    try {
      SaveFileAtomically(U(target), bytes);
      ADD_FAILURE() << "no error raised";
    } catch (const PlatformError& error) {
      // The reason is the system's own text, after the file's name.
      const std::string prefix = "Cannot create file \"" + ToUtf8(U(target)) + "\". ";
      EXPECT_TRUE(std::string(error.what()).starts_with(prefix)) << error.what();
      EXPECT_GT(std::string(error.what()).size(), prefix.size()) << "a reason is given";
    }
  }
  // The failed saves left no temporary file and changed no existing content.
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"file", "folder"}));
  EXPECT_EQ(Listing(P("folder")), (std::vector<std::string>{"inside"}));
  EXPECT_EQ(ReadText(P("file")), "kept");
}

// The accepted form is a leading dot, a non-empty target name, the lowercase ".vyrsave-" marker,
// then exactly six letters or digits.
TEST(SaveTemporaryNameTest, OnlyTheSavesOwnPatternCounts) {
  const struct {
    std::u16string_view Name;
    bool Ours;
  } cases[] = {
      {u".Lumb.db.ini.vyrsave-a1B2c3", true},
      {u".x.vyrsave-000000", true},
      {u".Lumb.db.ini.vyrsave-a1B2c", false},    // five
      {u".Lumb.db.ini.vyrsave-a1B2c3d", false},  // seven
      {u".Lumb.db.ini.vyrsave-a1B2c!", false},
      {u".Lumb.db.ini.vyrsave-a1B2c3~", false},
      {u"Lumb.db.ini.vyrsave-a1B2c3", false},  // not hidden
      {u".vyrsave-a1B2c3", false},             // no target name
      {u"..vyrsave-a1B2c3", false},
      {u".Lumb.db.ini.a1B2c3", false},  // an older, looser naming
      {u".Lumb.db.ini.VYRSAVE-a1B2c3", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSaveTemporaryName(c.Name), c.Ours) << ToUtf8(c.Name);
  }
}

}  // namespace
