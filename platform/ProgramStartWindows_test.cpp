// Program start on Windows: the shell starts a real program with the parameter
// text split into its arguments, and does not wait for it; a refusal is
// reported with the system's reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramRun.h"
#include "ProgramStart.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "WindowsApi.h"
#include "WindowsErrorText.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

TEST(ProgramStartWindowsTest, TheShellStartsTheProgramWithItsParameters) {
  TempDir dir;
  const fs::path program = dir.Path() / "Lumb.Loader.exe";
  fs::copy_file(VYR_DEMO_CHILD, program);
  const fs::path received = dir.Path() / "Lumb.Loader.exe.received.txt";

  EXPECT_EQ(StartProgram(FromPath(program), u" 2 ru \"a b\""), std::nullopt);
  ASSERT_TRUE(PollUntil([&] { return fs::exists(received); })) << "the child did not run";
  const std::string report = ReadText(received);
  EXPECT_NE(report.find("Arguments (3):\n  [1] \"2\"\n  [2] \"ru\"\n  [3] \"a b\"\n"),
            std::string::npos)
      << report;
}

// The shell's refusal comes back with the system's text for it.
TEST(ProgramStartWindowsTest, ARefusedStartGivesTheSystemsReason) {
  TempDir dir;
  const fs::path notAProgram = dir.Path() / "Lumb.Lumx.exe";
  WriteText(notAProgram, "MZ but nothing a program needs");
  const struct {
    fs::path File;
    unsigned long Error;
  } cases[] = {
      {dir.Path() / "missing.exe", ERROR_FILE_NOT_FOUND},
      {notAProgram, ERROR_BAD_EXE_FORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File.string());
    EXPECT_EQ(StartProgram(FromPath(c.File), u""), FromUtf8(WindowsErrorText(c.Error)));
  }
}

}  // namespace
