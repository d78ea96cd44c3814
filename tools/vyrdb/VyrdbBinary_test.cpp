// The real vyrdb binary: exit codes, help, and every failure as one line on
// standard error, never a crash or a stack trace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "VyrdbTestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using vyrdbtest::ReadBytes;
using vyrdbtest::WriteBytes;

namespace {

struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

class VyrdbBinaryTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{VYRDB_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const fs::path outFile = Dir.Path() / "stdout";
    const fs::path errFile = Dir.Path() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << VYRDB_BINARY;
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto out = ReadBytes(outFile);
    const auto err = ReadBytes(errFile);
    result.Out.assign(out.begin(), out.end());
    result.Err.assign(err.begin(), err.end());
    return result;
  }

  std::string At(const std::string& relative) const { return (Dir.Path() / relative).string(); }

  TempDir Dir;
};

TEST_F(VyrdbBinaryTest, EveryCommandHasHelp) {
  for (const char* command : {"create", "store", "list", "extract", "info", "check"}) {
    SCOPED_TRACE(command);
    const RunResult result = Run({command, "--help"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Out.find(std::string("Usage: vyrdb ") + command), std::string::npos)
        << result.Out;
    EXPECT_EQ(result.Err, "");
  }
  EXPECT_NE(Run({"check", "--help"}).Out.find("Default: Vyr6"), std::string::npos);
}

TEST_F(VyrdbBinaryTest, ASuccessfulSessionExitsWithZeroAndSaysNothingOnStandardError) {
  WriteBytes(At("Lumb.Lumb.exe"), {'M', 'Z', 0, 1});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"create", At("RU_VYR"), "--group", "1"},
        {"store", At("RU_VYR"), At("Lumb.Lumb.exe")},
        {"list", At("RU_VYR"), "--json"},
        {"extract", At("RU_VYR"), "Lumb.Lumb.exe", "-o", At("out.exe")},
        {"info", At("RU_VYR")}}) {
    SCOPED_TRACE(arguments[0]);
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
  }
  EXPECT_EQ(ReadBytes(At("out.exe")), ReadBytes(At("Lumb.Lumb.exe")));
}

TEST_F(VyrdbBinaryTest, EveryFailureIsOneLineAndANonZeroExitCode) {
  ASSERT_EQ(Run({"create", At("RU_VYR"), "--group", "1"}).ExitCode, 0);
  // Not a database at all, and a database cut short.
  for (const char* ext : {".dbo", ".dbt", ".dbi"}) {
    WriteBytes(At(std::string("JUNK") + ext), std::vector<std::uint8_t>(5000, 0x5A));
    const auto whole = ReadBytes(At(std::string("RU_VYR") + ext));
    WriteBytes(At(std::string("CUT") + ext),
               std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  }
  fs::create_directory(At("program"));

  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"create", At("NEW")},
      {"create", At("NEW"), "--group", "x"},
      {"create", At("RU_VYR"), "--group", "1"},
      {"create", At("folder/"), "--group", "1"},
      {"store", At("RU_VYR"), At("missing.exe")},
      {"store", At("RU_VYR"), At("RU_VYR.dbo"), "--as", std::string(32, 'a')},
      {"list", At("MISSING")},
      {"list", At("JUNK")},
      {"list", At("CUT")},
      {"extract", At("RU_VYR"), "nothing.exe"},
      {"info", At("JUNK")},
      {"check", At("no-such-folder")},
      {"check", At("program"), "--as", "Tavra7"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const RunResult result = Run(arguments);
    EXPECT_NE(result.ExitCode, 0);
    EXPECT_EQ(result.Err.rfind("vyrdb: ", 0), 0u) << result.Err;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  }
}

}  // namespace
