// Program start on Windows: the shell starts a real program with the parameter
// text split into its arguments, and does not wait for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramRun.h"
#include "ProgramStart.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

TEST(ProgramStartWindowsTest, TheShellStartsTheProgramWithItsParameters) {
  TempDir dir;
  const fs::path program = dir.Path() / "Lumb.Loader.exe";
  fs::copy_file(VYR_DEMO_CHILD, program);
  const fs::path received = dir.Path() / "Lumb.Loader.exe.received.txt";

  StartProgram(FromPath(program), u" 2 ru \"a b\"");
  ASSERT_TRUE(PollUntil([&] { return fs::exists(received); })) << "the child did not run";
  const std::string report = ReadText(received);
  EXPECT_NE(report.find("Arguments (3):\n  [1] \"2\"\n  [2] \"ru\"\n  [3] \"a b\"\n"),
            std::string::npos)
      << report;
}

TEST(ProgramStartWindowsTest, AMissingFileStartsNothingAndRaisesNothing) {
  TempDir dir;
  EXPECT_NO_THROW(StartProgram(FromPath(dir.Path() / "missing.exe"), u""));
}

}  // namespace
