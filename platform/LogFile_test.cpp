/*
 * Checks LogFile against real files in a temporary folder. It covers appends from two open objects
 * landing at the end, rotation at open once the size reaches kLimit, opens that fail, and a writer
 * holding the file while another rotates it. Log() is the UTF-16 path of "Vyr.log" in that folder.
 */
#include "LogFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using platform::LogFile;

namespace {

// Kept small so that logs of 99, 100 and 101 bytes fall on either side of the rotation point.
constexpr std::uint64_t kLimit = 100;

class LogFileTest : public ::testing::Test {
 protected:
  fs::path P(const std::string& name) const { return Dir.Path() / name; }
  std::u16string Log() const { return platform::FromPath(P("Vyr.log")); }

  TempDir Dir;
};

TEST_F(LogFileTest, LinesOfTwoWritersLandWholeAtTheEnd) {
  WriteText(P("Vyr.log"), "before\n");
  LogFile first;
  LogFile second;
  ASSERT_TRUE(first.Open(Log(), kLimit));
  ASSERT_TRUE(second.Open(Log(), kLimit));
  EXPECT_TRUE(first.IsOpen());
  EXPECT_TRUE(first.Append("one\n"));
  EXPECT_TRUE(second.Append("two\n"));
  EXPECT_TRUE(first.Append("three\n"));
  // Both objects opened before any write, yet each line lands after the previous one in call
  // order.
  EXPECT_EQ(ReadText(P("Vyr.log")), "before\none\ntwo\nthree\n");
}

TEST_F(LogFileTest, AFullLogBecomesTheOlderGenerationWhenOpened) {
  const struct {
    std::string Size;  // the log's bytes before the open
    bool Rotated;
  } cases[] = {
      {std::string(kLimit - 1, 'a'), false},
      {std::string(kLimit, 'b'), true},
      {std::string(kLimit + 1, 'c'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size.size());
    // The older generation is rewritten each round, so its replacement by a rotation is visible.
    WriteText(P("Vyr.log.1"), "older generation");
    WriteText(P("Vyr.log"), c.Size);
    LogFile log;
    ASSERT_TRUE(log.Open(Log(), kLimit));
    ASSERT_TRUE(log.Append("new\n"));
    if (c.Rotated) {
      EXPECT_EQ(ReadText(P("Vyr.log")), "new\n");
      EXPECT_EQ(ReadText(P("Vyr.log.1")), c.Size);
    } else {
      EXPECT_EQ(ReadText(P("Vyr.log")), c.Size + "new\n");
      EXPECT_EQ(ReadText(P("Vyr.log.1")), "older generation");
    }
  }
  EXPECT_EQ(platform::RotatedLogPath(u"a/Vyr.log"), u"a/Vyr.log.1");
}

TEST_F(LogFileTest, ALogThatCannotBeOpenedWritesNothingAndSaysSo) {
  fs::create_directory(P("folder"));
  for (const fs::path& path : {P("missing") / "Vyr.log", P("folder")}) {
    SCOPED_TRACE(path);
    LogFile log;
    EXPECT_FALSE(log.Open(platform::FromPath(path), kLimit));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Append("lost\n"));
  }
  // Open does not create a missing folder.
  EXPECT_FALSE(fs::exists(P("missing")));
}

// Trace: the log starts at 90 bytes, so holder opens without rotating and appends 20, making 110.
// At 110 ≥ 100, next renames the file to ".1" and opens a fresh one. Holder's open file follows
// the rename, so "holder\n" lands in ".1".
TEST_F(LogFileTest, AWriterKeepsItsFileWhenAnotherRotatesIt) {
  WriteText(P("Vyr.log"), std::string(kLimit - 10, 'x'));
  LogFile holder;
  ASSERT_TRUE(holder.Open(Log(), kLimit));
  ASSERT_TRUE(holder.Append(std::string(20, 'y')));
  LogFile next;
  ASSERT_TRUE(next.Open(Log(), kLimit));
  ASSERT_TRUE(next.Append("next\n"));
  ASSERT_TRUE(holder.Append("holder\n"));
  EXPECT_EQ(ReadText(P("Vyr.log")), "next\n");
  EXPECT_EQ(ReadText(P("Vyr.log.1")),
            std::string(kLimit - 10, 'x') + std::string(20, 'y') + "holder\n");
}

}  // namespace
