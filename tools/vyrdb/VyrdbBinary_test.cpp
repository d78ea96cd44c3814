// The real vyrdb binary: help and version, exit codes by kind, every failure
// as one line on standard error naming what and why (never a crash, a stack
// trace or the storage library's raw text), and the JSON of the reporting
// commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "TempDir.h"
#include "VyrVersion.h"
#include "VyrdbTestSupport.h"

// Passed to posix_spawn so the binary runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using vyrdbtest::ReadBytes;
using vyrdbtest::WriteBytes;

namespace {

// ExitCode stays -1 when the binary could not be started or ended by a signal.
struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Each test gets a fresh TempDir, which holds the databases, the files and the captured output of
// each run.
class VyrdbBinaryTest : public ::testing::Test {
 protected:
  // Runs VYRDB_BINARY with the given arguments, waits for it, and returns its exit code and
  // everything it wrote to standard output and standard error.
  RunResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{VYRDB_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into all, which lives until the spawn has used them; argv ends with the
    // null terminator posix_spawn needs.
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const fs::path outFile = Dir.Path() / "stdout";
    const fs::path errFile = Dir.Path() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are truncated on every run, so each result holds that run's output alone.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // argv[0] is the full binary path; posix_spawn, unlike posix_spawnp, does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    // A failed start is a test failure but still returns a result, with ExitCode -1 and empty
    // output.
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << VYRDB_BINARY;
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal fails the test; an ordinary non-zero exit does not, since the caller compares it.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto out = ReadBytes(outFile);
    const auto err = ReadBytes(errFile);
    result.Out.assign(out.begin(), out.end());
    result.Err.assign(err.begin(), err.end());
    return result;
  }

  // A path inside the test folder, as a string for the argument list.
  std::string At(const std::string& relative) const { return (Dir.Path() / relative).string(); }

  TempDir Dir;
};

// Covers all ten commands; the check help must show its default as Vyr6, and --version must print
// exactly two lines, each naming kVyrVersion.
TEST_F(VyrdbBinaryTest, EveryCommandHasHelpAndTheVersionNamesTheProgramsToo) {
  for (const char* command :
       {"create", "store", "list", "extract", "info", "check", "log", "keygen", "sign", "verify"}) {
    SCOPED_TRACE(command);
    const RunResult result = Run({command, "--help"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Out.find(std::string("Usage: vyrdb ") + command), std::string::npos)
        << result.Out;
    EXPECT_EQ(result.Err, "");
  }
  EXPECT_NE(Run({"check", "--help"}).Out.find("Default: Vyr6"), std::string::npos);
  const RunResult help = Run({"--help"});
  EXPECT_NE(help.Out.find("Exit status: 0 done; 1 a finding"), std::string::npos) << help.Out;
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, std::string("vyrdb ") + kVyrVersion +
                             "\nTavra7 and Vyr6 of this build: " + kVyrVersion + "\n");
}

// The database is given each way the tool accepts: the bare name, .dbo, upper-case .DBT and .dbi,
// all naming RU_VYR.
TEST_F(VyrdbBinaryTest, ASuccessfulSessionExitsWithZeroAndSaysNothingOnStandardError) {
  WriteBytes(At("Lumb.Lumb.exe"), {'M', 'Z', 0, 1});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"create", At("RU_VYR"), "--group", "1"},
        {"store", At("RU_VYR.dbo"), At("Lumb.Lumb.exe")},
        {"list", At("RU_VYR.DBT"), "--json"},
        {"extract", At("RU_VYR.dbi"), "Lumb.Lumb.exe", "-o", At("out.exe")},
        {"info", At("RU_VYR")}}) {
    SCOPED_TRACE(arguments[0]);
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
  }
  // The extracted file matches the stored program byte for byte.
  EXPECT_EQ(ReadBytes(At("out.exe")), ReadBytes(At("Lumb.Lumb.exe")));
}

TEST_F(VyrdbBinaryTest, EveryFailureIsOneLineNamingWhatAndWhyWithTheExitCodeOfItsKind) {
  ASSERT_EQ(Run({"create", At("RU_VYR"), "--group", "1"}).ExitCode, 0);
  // Not a database at all, and a database cut short.
  for (const char* ext : {".dbo", ".dbt", ".dbi"}) {
    // Each JUNK file holds 5000 identical bytes and is no database at all; each CUT file holds the
    // first half of the matching RU_VYR file, for example 1000 of 2000 bytes.
    WriteBytes(At(std::string("JUNK") + ext), std::vector<std::uint8_t>(5000, 0x5A));
    const auto whole = ReadBytes(At(std::string("RU_VYR") + ext));
    WriteBytes(At(std::string("CUT") + ext),
               std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  }
  fs::create_directory(At("program"));
  // A folder named like a program, so storing it fails with the system's is-a-directory text.
  fs::create_directory(At("folder.exe"));
  // Exit codes as the footer numbers them: 2 usage, 3 could not do it, 1 a finding.
  constexpr int kUsage = 2;
  constexpr int kCannot = 3;
  constexpr int kFinding = 1;
  // The platform's own wording for a missing file, so expectations match whatever the C library
  // says.
  const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
  // The cases run against one folder in which RU_VYR already exists, which is what makes the
  // second create fail with "exists already".
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Says;  // a part of the line
  } cases[] = {
      {{}, kUsage, "give a command: create, store, list, extract, info, check, log, keygen"},
      {{"frobnicate"}, kUsage, "'frobnicate' is not a vyrdb command (see vyrdb --help)"},
      {{"lsit", At("RU_VYR")}, kUsage, "'lsit' is not a vyrdb command; did you mean 'list'?"},
      {{"verfy"}, kUsage, "did you mean 'verify'?"},
      {{"create", At("NEW")}, kUsage, "--group is required"},
      {{"create", At("NEW"), "--group", "x"}, kUsage, "--group"},
      {{"list", At("RU_VYR"), "--jsn"}, kUsage, "--jsn"},
      {{"create", At("folder/"), "--group", "1"}, kUsage, "names no database"},
      {{"store", At("RU_VYR"), At("RU_VYR.dbo"), "--as", std::string(32, 'a')},
       kUsage,
       "is longer than 31 units"},
      {{"extract", At("RU_VYR"), std::string(32, 'a')}, kUsage, "is longer than 31 units"},
      {{"verify", At("RU_VYR"), "--public", "abc"},
       kUsage,
       "--public is not an Ed25519 public key"},
      {{"log", At("program"), "--starts", "0"}, kUsage, "--starts takes a count from 1"},
      {{"create", At("RU_VYR"), "--group", "1"}, kCannot, "exists already"},
      {{"store", At("RU_VYR"), At("missing.exe")},
       kCannot,
       "cannot read " + At("missing.exe") + ": " + missing},
      {{"store", At("RU_VYR"), At("folder.exe")},
       kCannot,
       "cannot read " + At("folder.exe") + ": " +
           std::make_error_code(std::errc::is_a_directory).message()},
      {{"list", At("MISSING")},
       kCannot,
       "cannot open " + At("MISSING") + ": " + At("MISSING.dbo") + ": " + missing},
      {{"list", At("JUNK")}, kCannot, "cannot open " + At("JUNK") + ": " + At("JUNK.dbo") + ": "},
      {{"list", At("CUT")}, kCannot, "cannot open " + At("CUT") + ": " + At("CUT.dbo") + ": "},
      {{"info", At("JUNK.dbi")}, kCannot, "cannot open " + At("JUNK") + ": " + At("JUNK.dbo")},
      {{"extract", At("RU_VYR"), "nothing.exe"}, kCannot, "nothing.exe is not stored in"},
      {{"sign", At("RU_VYR"), "--key", At("none.key")},
       kCannot,
       "cannot read the key file " + At("none.key") + ": " + missing},
      {{"check", At("no-such-folder")},
       kCannot,
       "cannot open the program folder " + At("no-such-folder") + ": " + missing},
      {{"log", At("no-such-folder")}, kCannot, "cannot open the program folder"},
      {{"log", At("program")}, kCannot, "cannot read the start log "},
      {{"check", At("program"), "--as", "Tavra7"}, kFinding, "Tavra7 would start no program"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The arguments, joined with spaces, label each case's failures.
    for (const std::string& argument : c.Arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const RunResult result = Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    // rfind at position 0 checks only for a "vyrdb: " prefix.
    EXPECT_EQ(result.Err.rfind("vyrdb: ", 0), 0u) << result.Err;
    // Exactly one newline: the failure is a single line and nothing else reaches standard error.
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
    // The storage library's own texts stay inside: the file and the reason come out.
    EXPECT_EQ(result.Err.find("Error File"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("Db::"), std::string::npos) << result.Err;
  }
}

// Checks each command's exit code and the sorted top-level keys of its JSON; info on a missing
// database still prints its JSON while exiting 3.
TEST_F(VyrdbBinaryTest, TheReportingCommandsPrintTheirDocumentedJson) {
  ASSERT_EQ(Run({"create", At("RU_VYR"), "--group", "1"}).ExitCode, 0);
  WriteBytes(At("a.dll"), {'a'});
  ASSERT_EQ(Run({"store", At("RU_VYR"), At("a.dll")}).ExitCode, 0);
  fs::create_directory(At("program"));
  // keygen prints the public key and a newline; the verify case strips that last character to pass
  // the key as --public.
  const RunResult key = Run({"keygen", At("publisher.key")});
  ASSERT_EQ(key.ExitCode, 0);
  // Signing after the store lets verify exit 0 and list report the file as signed.
  ASSERT_EQ(Run({"sign", At("RU_VYR"), "--key", At("publisher.key")}).ExitCode, 0);
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::vector<std::string> Keys;
  } cases[] = {
      {{"info", At("RU_VYR"), "--json"},
       0,
       {"database", "files", "opens", "status", "reason", "group", "descriptor"}},
      {{"info", At("NONE"), "--json"},
       3,
       {"database", "files", "opens", "status", "reason", "group", "descriptor"}},
      {{"check", At("program"), "--json"},
       1,
       {"program", "settings", "home_folder", "temporary_folder", "database_list", "databases",
        "warnings", "steps", "picked", "kept", "written", "outcome", "message", "error"}},
      {{"verify", At("RU_VYR"), "--public", key.Out.substr(0, key.Out.size() - 1), "--json"},
       0,
       {"database", "record", "problem", "files", "verified"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
    const RunResult result = Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
    // When the output is not JSON, parse throws and the test fails.
    const nlohmann::json json = nlohmann::json::parse(result.Out);
    std::vector<std::string> keys;
    // items() of an object goes in key order, since nlohmann::json keeps objects in a std::map by
    // default, so expected is sorted to match.
    for (const auto& item : json.items()) keys.push_back(item.key());
    std::vector<std::string> expected = c.Keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
  }
  // The single stored file: one byte, one chunk, and signed "yes", as sign recorded it.
  const nlohmann::json list = nlohmann::json::parse(Run({"list", At("RU_VYR"), "--json"}).Out);
  EXPECT_EQ(list[0],
            (nlohmann::json{{"name", "a.dll"}, {"size", 1}, {"chunks", 1}, {"signed", "yes"}}));
}

}  // namespace
