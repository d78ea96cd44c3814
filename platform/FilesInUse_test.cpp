#include "FilesInUse.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileHolder.h"
#include "Files.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class FilesInUseTest : public ::testing::Test {
 protected:
  FilesInUseTest() {
    WriteText(P("asked first"), "x");
    WriteText(P("data"), "held");
    fs::copy_file("/bin/sleep", P("sleeper"));
    fs::permissions(P("sleeper"), fs::perms::owner_exec, fs::perm_options::add);
  }

  fs::path P(const std::string& name) const { return Dir.Path() / name; }
  static std::u16string U(const fs::path& path) { return FromPath(path); }

  TempDir Dir;
};

TEST_F(FilesInUseTest, OneLookAnswersEveryQuestion) {
  FilesInUse look;
  EXPECT_FALSE(look.Uses(U(P("asked first"))));
  FileHolder holder(P("data"), FileHolder::Use::Open);
  EXPECT_FALSE(look.Uses(U(P("data")))) << "taken into use after the look";
  EXPECT_TRUE(IsFileInUse(U(P("data")))) << "a new look sees it";
  EXPECT_TRUE(FilesInUse().Uses(U(P("data"))));
}

TEST_F(FilesInUseTest, AFileExecutedSinceTheLookIsNotDeleted) {
  FilesInUse look;
  EXPECT_FALSE(look.Uses(U(P("sleeper"))));
  {
    FileHolder running(P("sleeper"), FileHolder::Use::Execute, {"600"});
    EXPECT_FALSE(look.Remove(U(P("sleeper"))));
    EXPECT_TRUE(fs::exists(P("sleeper")));
  }
  EXPECT_TRUE(look.Remove(U(P("sleeper"))));
  EXPECT_FALSE(fs::exists(P("sleeper")));
}

TEST_F(FilesInUseTest, AFileInUseWhenTheLookWasTakenIsNotDeleted) {
  FileHolder holder(P("data"), FileHolder::Use::Map);
  FilesInUse look;
  EXPECT_TRUE(look.Uses(U(P("data"))));
  EXPECT_FALSE(look.Remove(U(P("data"))));
  EXPECT_TRUE(fs::exists(P("data")));
  EXPECT_TRUE(look.Remove(U(P("asked first"))));
  EXPECT_FALSE(look.Remove(U(P("asked first")))) << "a missing file is not deleted";
}

TEST_F(FilesInUseTest, ALookStartedAheadAnswersLikeOneTakenAtTheQuestion) {
  FileHolder holder(P("data"), FileHolder::Use::Map);
  FilesInUse look;
  look.StartLook();
  look.StartLook();  // one look, however often started
  EXPECT_TRUE(look.Uses(U(P("data"))));
  EXPECT_FALSE(look.Uses(U(P("asked first"))));
  FileHolder later(P("asked first"), FileHolder::Use::Open);
  EXPECT_FALSE(look.Uses(U(P("asked first")))) << "taken into use after the look";
  EXPECT_FALSE(look.Remove(U(P("data"))));
}

TEST_F(FilesInUseTest, ALookStartedAndNeverAskedEndsWithItsObject) {
  FilesInUse look;
  look.StartLook();
}

}  // namespace
