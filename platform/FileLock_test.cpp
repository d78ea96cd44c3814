// The lock on a lock file: one holder at a time, whichever object of whichever
// process asks, given back when its holder goes.
#include "FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "Text.h"

namespace fs = std::filesystem;
using platform::FileLock;

namespace {

TEST(FileLockTest, OneHolderAtATimeAndTheFileStays) {
  TempDir dir;
  const std::u16string path = platform::FromPath(dir.Path() / ".RU_VYR.vyrdb-lock");
  auto first = std::make_unique<FileLock>(path);
  FileLock second(path);
  EXPECT_EQ(first->Take(false), FileLock::State::Locked);
  EXPECT_EQ(second.Take(false), FileLock::State::Held);
  first.reset();
  EXPECT_EQ(second.Take(true), FileLock::State::Locked);
  EXPECT_TRUE(fs::is_regular_file(platform::ToPath(path)));
  EXPECT_EQ(fs::file_size(platform::ToPath(path)), 0u);
}

TEST(FileLockTest, ALockFileThatCannotBeMadeFailsWithTheSystemsReason) {
  TempDir dir;
  FileLock lock(platform::FromPath(dir.Path() / "missing" / ".RU_VYR.vyrdb-lock"));
  EXPECT_EQ(lock.Take(true), FileLock::State::Failed);
  EXPECT_FALSE(lock.Reason().empty());
}

}  // namespace
