#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ProgramStart.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using platform::FromPath;
using platform::StartProgram;

namespace {

// A script that writes each argument in brackets, its standard input and its
// session to <name>.out next to it, then "end". Shell built-ins only, so it
// runs whatever PATH holds.
void WriteRecorder(const fs::path& file) {
  std::ofstream(file) << "#!/bin/sh\n"
                         "out=\"$0.out.part\"\n"
                         ": > \"$out\"\n"
                         "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                         "read -r stat < /proc/$$/stat\n"
                         "set -- $stat\n"
                         "printf 'session %s\\n' \"$6\" >> \"$out\"\n"
                         "if read -r line; then printf 'stdin not empty\\n' >> \"$out\"; fi\n"
                         "printf 'end\\n' >> \"$out\"\n"
                         "exec 3<> \"$0.out\"\n"
                         "while read -r l; do printf '%s\\n' \"$l\" >&3; done < \"$out\"\n";
}

// What the recorder wrote, once it has finished; fails after a generous deadline.
std::string WaitForRecord(const fs::path& recorder) {
  const fs::path out = recorder.string() + ".out";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadText(out);
    if (text.ends_with("end\n")) return text;
    std::this_thread::yield();
  }
  ADD_FAILURE() << "the started program wrote nothing to " << out;
  return {};
}

// The arguments part of a record (the bracketed lines).
std::string Arguments(const std::string& record) {
  return record.substr(0, record.find("session "));
}

// One argument as the recorder writes it.
std::string Bracketed(const fs::path& argument) {
  return std::string("[").append(argument.string()).append("]");
}

bool HasNoChildren() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class ProgramStartTest : public ::testing::Test {
 protected:
  TempDir Dir;
  fs::path Bin = Dir.Path() / "bin";
  ScopedEnvironment Environment;

  void SetUp() override { fs::create_directory(Bin); }
  // PATH holds only the folder of stand-ins (and what the list names).
  void UsePath(const std::string& path) { Environment.Set("PATH", path); }
};

TEST_F(ProgramStartTest, ScriptRunsDetachedWithSplitArgumentsAndExecuteBit) {
  const fs::path script = Dir.Path() / "recorder";
  WriteRecorder(script);
  fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(HasNoChildren());

  StartProgram(FromPath(script), uR"( 2 ru  6 "two  blanks" say\"hi\" "")");
  EXPECT_TRUE(HasNoChildren()) << "the started program is nobody's child here: no zombie";
  const std::string record = WaitForRecord(script);
  EXPECT_EQ(Arguments(record), "[2]\n[ru]\n[6]\n[two  blanks]\n[say\"hi\"]\n[]\n");
  EXPECT_NE(record.find("session "), std::string::npos);
  EXPECT_EQ(record.find("session " + std::to_string(getsid(0)) + "\n"), std::string::npos)
      << "runs in its own session";
  EXPECT_EQ(record.find("stdin not empty"), std::string::npos);
  EXPECT_TRUE((fs::status(script).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(ProgramStartTest, ParametersNeverReachAShell) {
  const fs::path script = Dir.Path() / "recorder";
  WriteRecorder(script);
  const fs::path marker = Dir.Path() / "marker";
  const std::string hostile = "; touch " + marker.string() + " && $(touch " + marker.string() +
                              ") `touch " + marker.string() + "` | x > y";
  StartProgram(FromPath(script), platform::FromUtf8(hostile));
  const std::string record = WaitForRecord(script);
  EXPECT_EQ(Arguments(record).substr(0, 4), "[;]\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProgramStartTest, WindowsProgramRunsUnderWineWhenItIsOnPath) {
  const fs::path wine = Bin / "wine";
  WriteRecorder(wine);
  fs::permissions(wine, fs::perms::owner_all);
  const fs::path program = Dir.Path() / "Lumb.Loader.exe";
  std::ofstream(program) << "MZ\x90";
  UsePath(Bin.string());

  StartProgram(FromPath(program), u" 2 ru 6");
  EXPECT_EQ(Arguments(WaitForRecord(wine)), Bracketed(program) + "\n[2]\n[ru]\n[6]\n");
  EXPECT_TRUE(HasNoChildren());
}

TEST_F(ProgramStartTest, OtherFilesGoToTheDesktopOpener) {
  const fs::path opener = Bin / "xdg-open";
  WriteRecorder(opener);
  fs::permissions(opener, fs::perms::owner_all);
  UsePath(Bin.string());

  struct Case {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"readme.txt", "plain text"},
      {"Lumb.Lumb.exe", "MZ but no wine on PATH"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(opener.string() + ".out");
    const fs::path document = Dir.Path() / c.Name;
    std::ofstream(document) << c.Content;
    StartProgram(FromPath(document), u"ignored parameters");
    EXPECT_EQ(Arguments(WaitForRecord(opener)), Bracketed(document) + "\n");
    EXPECT_TRUE((fs::status(document).permissions() & fs::perms::owner_exec) == fs::perms::none);
  }
}

TEST_F(ProgramStartTest, MissingFileOrOpenerIsNotAnError) {
  UsePath(Bin.string());
  StartProgram(FromPath(Dir.Path() / "missing"), u"x");
  StartProgram(u"", u"");
  EXPECT_TRUE(HasNoChildren());
}

}  // namespace
