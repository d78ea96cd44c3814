/*
 * Tests FilesInUse and the free functions of Files.h on Linux, each in a fresh temporary folder
 * with two small files and an executable copy of /bin/sleep. FileHolder, for as long as it lives,
 * keeps a file open, mapped or running, which puts the file in each state of use. The tests check
 * that one look answers every later question even after a file's state changes, that Remove still
 * checks at the moment of deletion, and that only mapping or executing counts as use while any
 * open makes IsFileFreeNow false.
 */
#include "FilesInUse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
    // A copy in the test's folder, so that running it puts a file of this test in use; run with
    // "600" it stays alive past the holder's checks.
    fs::copy_file("/bin/sleep", P("sleeper"));
    fs::permissions(P("sleeper"), fs::perms::owner_exec, fs::perm_options::add);
  }

  fs::path P(const std::string& name) const { return Dir.Path() / name; }
  static std::u16string U(const fs::path& path) { return FromPath(path); }

  TempDir Dir;
};

TEST_F(FilesInUseTest, OneLookAnswersEveryQuestion) {
  FilesInUse look;
  // The first question takes the look, before data is mapped, so the same object still answers
  // false for data.
  EXPECT_FALSE(look.Uses(U(P("asked first"))));
  FileHolder holder(P("data"), FileHolder::Use::Map);
  EXPECT_FALSE(look.Uses(U(P("data")))) << "taken into use after the look";
  EXPECT_TRUE(IsFileInUse(U(P("data")))) << "a new look sees it";
  EXPECT_TRUE(FilesInUse().Uses(U(P("data"))));
}

TEST_F(FilesInUseTest, AFileExecutedSinceTheLookIsNotDeleted) {
  FilesInUse look;
  EXPECT_FALSE(look.Uses(U(P("sleeper"))));
  {
    FileHolder running(P("sleeper"), FileHolder::Use::Execute, {"600"});
    // No lease is granted and the old look says unused, but IsExecutedNow sees the kernel refuse a
    // write open, so the file stays.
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
  // The missing file gets no lease, fails stat in Uses, and then unlink fails.
  EXPECT_FALSE(look.Remove(U(P("asked first")))) << "a missing file is not deleted";
}

// Only a file that a process executes or maps is in use, as a running program
// and its libraries are; one held open for reading (a backup, an indexer,
// another start hashing it) is not, although the system cannot tell it free.
TEST_F(FilesInUseTest, TheSystemTellsOnlyOfAFileNoProcessHolds) {
  EXPECT_TRUE(IsFileFreeNow(U(P("data"))));
  const struct {
    const char* Name;
    fs::path File;
    FileHolder::Use Use;
    std::vector<std::string> Arguments;
    bool InUse;
  } held[] = {
      {"open", P("data"), FileHolder::Use::Open, {}, false},
      {"mapped", P("data"), FileHolder::Use::Map, {}, true},
      {"executed", P("sleeper"), FileHolder::Use::Execute, {"600"}, true},
  };
  for (const auto& c : held) {
    SCOPED_TRACE(c.Name);
    {
      FileHolder holder(c.File, c.Use, c.Arguments);
      // Even a plain open keeps the kernel from granting the lease.
      EXPECT_FALSE(IsFileFreeNow(U(c.File)));
      EXPECT_EQ(c.InUse, IsFileInUse(U(c.File)));
      EXPECT_EQ(c.InUse, FilesInUse().Uses(U(c.File)));
    }
    EXPECT_TRUE(IsFileFreeNow(U(c.File)));
    EXPECT_FALSE(IsFileInUse(U(c.File)));
  }
  fs::create_directory(P("folder"));
  for (const char* name : {"missing", "folder"}) {
    SCOPED_TRACE(name);
    // OpenRegular refuses both, so no lease is asked for.
    EXPECT_FALSE(IsFileFreeNow(U(P(name))));
  }
  EXPECT_FALSE(IsFileFreeNow(u""));
}

// A file opened while the system is asked about it or deleted under that
// question: the opener only waits a moment, and the asking process goes on.
TEST_F(FilesInUseTest, AskingWhileAnotherOpensTheFileHarmsNeither) {
  std::atomic<bool> done = false;
  std::atomic<int> opened = 0;
  std::jthread opener([&] {
    while (!done) {
      const int fd = open(P("data").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ++opened;
        close(fd);
      }
    }
  });
  int freeAnswers = 0;
  // Each ask takes and drops a lease while the other thread opens data; some asks must come
  // between its opens.
  for (int i = 0; i < 20000; ++i) freeAnswers += IsFileFreeNow(U(P("data"))) ? 1 : 0;
  for (int i = 0; i < 200; ++i) {
    WriteText(P("asked first"), "x");
    FilesInUse().Remove(U(P("asked first")));
  }
  done = true;
  opener.join();
  // Both sides made progress: the opener was not kept waiting for good.
  EXPECT_GT(opened, 0);
  EXPECT_GT(freeAnswers, 0);
}

}  // namespace
