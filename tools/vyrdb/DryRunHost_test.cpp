/*
 * Tests DryRunHost against a real temporary folder and check the "would ..." lines it records,
 * along with the answers its pretend state gives to later questions. Each test gets a fresh
 * TempDir and DryRunHost from the fixture. The host is given paths through At, and its lines are
 * compared with paths built by Utf8At. Tests that must leave the disk alone compare a SnapshotTree
 * taken before the calls with one taken after.
 */
#include "DryRunHost.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileHolder.h"
#include "MemoryStream.h"
#ifndef _WIN32
#include "OtherUser.h"
#endif
#include "PlatformError.h"
#include "TempDir.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;
using vyrdbtest::SnapshotTree;

namespace {

class DryRunHostTest : public ::testing::Test {
 protected:
  // The UTF-16 path form the host's methods take, under the test's own folder.
  std::u16string At(const std::string& relative) const {
    return platform::FromPath(Dir.Path() / relative);
  }
  // The same path in UTF-8, the form the recorded lines spell it in, so expected lines can be
  // built from it.
  std::string Utf8At(const std::string& relative) const { return (Dir.Path() / relative).string(); }

  // Only the size matters: the host reports a write as "(N bytes)", so every byte is 'x'.
  platform::MemoryStream Content(std::size_t size) const {
    platform::MemoryStream stream;
    const std::string bytes(size, 'x');
    stream.Write(bytes.data(), bytes.size());
    return stream;
  }

  TempDir Dir;
  DryRunHost Host;
};

// One ForceFolders line covers the parents too. Asking again without the trailing separator finds
// the pretend folder and records nothing. The file saved into that pretend folder is accepted,
// because the host counts folders it would create.
TEST_F(DryRunHostTest, FoldersItWouldCreateExistForTheRestOfTheRunOnly) {
  const auto before = SnapshotTree(Dir.Path());
  EXPECT_TRUE(Host.ForceFolders(At("home/QLTR/Vyr7/")));
  EXPECT_TRUE(Host.FolderExists(At("home/QLTR/Vyr7/")));
  EXPECT_TRUE(Host.FolderExists(At("home/QLTR")));
  EXPECT_TRUE(Host.ForceFolders(At("home/QLTR/Vyr7")));  // made already: no second line
  Host.SaveFile(At("home/QLTR/Vyr7/a.dll"), Content(3));
  EXPECT_TRUE(Host.FileExists(At("home/QLTR/Vyr7/a.dll")));

  EXPECT_EQ(Host.Events(), (std::vector<std::string>{
                               "would create the folder " + Utf8At("home/QLTR/Vyr7/"),
                               "would write " + Utf8At("home/QLTR/Vyr7/a.dll") + " (3 bytes)"}));
  EXPECT_EQ(SnapshotTree(Dir.Path()), before);
}

// "plain" is a file, so no folder can be made below it and ForceFolders fails with a line.
// ForceTempFolder on the existing "real" folder succeeds and records nothing, as the expected list
// shows.
TEST_F(DryRunHostTest, FoldersThatCannotBeMadeAreReportedAsTheRealRunWouldMeetThem) {
  vyrdbtest::WriteBytes(Dir.Path() / "plain", {1});
  fs::create_directory(Dir.Path() / "real");

  EXPECT_FALSE(Host.ForceFolders(At("plain/below/")));
  EXPECT_FALSE(Host.FolderExists(At("plain/below/")));
  EXPECT_TRUE(Host.ForceTempFolder(At("real/")));
  std::vector<std::string> expected{"could not create the folder " + Utf8At("plain/below/")};
#ifndef _WIN32  // symlinks are Linux's
  fs::create_directory_symlink(Dir.Path() / "real", Dir.Path() / "link");
  EXPECT_FALSE(Host.ForceTempFolder(At("link/")));
  expected.push_back("would refuse the temporary folder " + Utf8At("link/") + ": it is a symlink");
#endif
  EXPECT_EQ(Host.Events(), expected);
}

#ifndef _WIN32  // the user's own folder under /tmp is Linux's
// The test's own user plants a symlink where the unused user's folder under /tmp would be.
// ForceTempFolder then runs as that user, and the refusal names the folder the temporary folder
// lies in. The test skips when users cannot be switched.
TEST_F(DryRunHostTest, ATemporaryFolderInAPlantedOwnTmpFolderIsRefused) {
  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const UnusedUserTmpFolder unused;
  ASSERT_EQ(unused.WhyNotUsable(), "");
  fs::create_directory_symlink(Dir.Path(), unused.Folder);
  const std::string temp = (unused.Folder / "Vyr6").string() + "/";
  EXPECT_TRUE(HoldsAsUser(unused.Ids, [&] {
    return !Host.ForceTempFolder(platform::FromUtf8(temp)) &&
           Host.Events() == std::vector<std::string>{"would refuse the temporary folder " + temp +
                                                     ": it lies in " + unused.Folder.string() +
                                                     ", which is a symlink or belongs to another "
                                                     "user"};
  }));
}
#endif

// The first RemoveFile records "would delete", and the failed second removal records nothing. So
// when SaveFile follows, the line before still deletes old.exe and becomes "would replace ... (5
// bytes)", leaving one line where two were. Removing the pretend copy later records a fresh "would
// delete". Removing gone.dll finds no file and records nothing.
TEST_F(DryRunHostTest, DeletedAndWrittenFilesAnswerAsAfterTheRealRun) {
  vyrdbtest::WriteBytes(Dir.Path() / "old.exe", {1, 2, 3});
  const auto before = SnapshotTree(Dir.Path());

  EXPECT_TRUE(Host.FileExists(At("old.exe")));
  EXPECT_TRUE(Host.RemoveFile(At("old.exe")));
  EXPECT_FALSE(Host.FileExists(At("old.exe")));
  EXPECT_FALSE(Host.RemoveFile(At("old.exe")));  // gone already
  Host.SaveFile(At("old.exe"), Content(5));
  EXPECT_TRUE(Host.FileExists(At("old.exe")));

  EXPECT_TRUE(Host.RemoveFile(At("gone.dll")) == false);  // nothing there: no line
  EXPECT_TRUE(Host.RemoveFile(At("old.exe")));            // the pretend copy goes again
  EXPECT_FALSE(Host.FileExists(At("old.exe")));

  EXPECT_EQ(Host.Events(),
            (std::vector<std::string>{"would replace " + Utf8At("old.exe") + " (5 bytes)",
                                      "would delete " + Utf8At("old.exe")}));
  EXPECT_EQ(SnapshotTree(Dir.Path()), before);
}

// While FileHolder holds the file, the pretend deletion fails as the real one would. The file
// still counts as existing, and the only line says it is kept.
TEST_F(DryRunHostTest, AFileInUseIsKeptAsTheRealDeletionWouldFail) {
  vyrdbtest::WriteBytes(Dir.Path() / "Lumb.Lumb.exe", {7});
  FileHolder holder(Dir.Path() / "Lumb.Lumb.exe", kLoadedUse);

  EXPECT_FALSE(Host.RemoveFile(At("Lumb.Lumb.exe")));
  EXPECT_TRUE(Host.FileExists(At("Lumb.Lumb.exe")));
  EXPECT_EQ(Host.Events(),
            (std::vector<std::string>{"would keep " + Utf8At("Lumb.Lumb.exe") + ": in use"}));
}

// The three targets have a missing parent, a parent that is a file, and a folder in place of the
// file. Each write raises the error the real call would. SaveFile's message is checked only as a
// prefix (rfind at position 0), while the profile write's message is checked in full. No line is
// recorded for any of them.
TEST_F(DryRunHostTest, WritesThatWouldFailRaiseTheRealErrors) {
  vyrdbtest::WriteBytes(Dir.Path() / "plain", {1});
  fs::create_directory(Dir.Path() / "folder.exe");
  for (const std::string target : {"missing/a.exe", "plain/a.exe", "folder.exe"}) {
    SCOPED_TRACE(target);
    try {
      Host.SaveFile(At(target), Content(1));
      ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& error) {
      EXPECT_EQ(
          std::string(error.what()).rfind("Cannot create file \"" + Utf8At(target) + "\". ", 0), 0u)
          << error.what();
    }
    try {
      Host.WriteProfileString(At(target), u"Lumb", u"TempPath", u"/t/");
      ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + Utf8At(target));
    }
  }
  EXPECT_TRUE(Host.Events().empty());
}

// Lines come in call order. The profile write leaves a pretend file that FileExists reports while
// the disk has none. LastMessage joins title and text with ": ". Parameters are quoted as given,
// and an empty string reads "without parameters". WouldStart is false until the first
// StartProgram.
TEST_F(DryRunHostTest, SettingsMessagesBeepsAndStartsAreRecordedInOrder) {
  Host.WriteProfileString(At("Lumb.prog.ini"), u"Lumx", u"TempPath", u"/tmp/Vyr6/");
  Host.Beep(kBeepError);
  Host.ShowMessage(u"Ошибка!!!", u"БД не найдены!!!");
  Host.Beep(kBeepDefault);
  EXPECT_FALSE(Host.WouldStart());
  Host.StartProgram(u"/h/Lumb.LoaderX.exe", u" 2 ru 6");
  Host.StartProgram(u"/h/Lumb.Lumb.exe", u"");

  EXPECT_TRUE(Host.WouldStart());
  EXPECT_TRUE(Host.FileExists(At("Lumb.prog.ini")));
  EXPECT_FALSE(fs::exists(Dir.Path() / "Lumb.prog.ini"));
  EXPECT_EQ(Host.LastMessage(), "Ошибка!!!: БД не найдены!!!");
  EXPECT_EQ(Host.Events(),
            (std::vector<std::string>{
                "would write TempPath=/tmp/Vyr6/ into section [Lumx] of " + Utf8At("Lumb.prog.ini"),
                "would beep (error sound)", "would show Ошибка!!!: БД не найдены!!!",
                "would beep (default sound)",
                "would start /h/Lumb.LoaderX.exe with parameters \" 2 ru 6\"",
                "would start /h/Lumb.Lumb.exe without parameters"}));
}

}  // namespace
