// End to end: the real Tavra7 program under the offscreen platform, started
// from a program folder of a fixture installation whose database stores a
// "loader" script; the test reads the arguments the script received.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureInstallation.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Polls until done() holds or the deadline passes; true when it held.
template <class Done>
bool PollUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The program started with its own environment and standard error in a file.
class ProgramRun {
 public:
  ProgramRun(const fs::path& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, const fs::path& standardError) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (auto& argument : argv) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string entry = *variable;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "HOME" && name != "TEMP" && name != "QT_QPA_PLATFORM") env.push_back(entry);
    }
    std::vector<char*> envPointers;
    for (auto& entry : env) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, standardError.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&Child, program.c_str(), &actions, nullptr, argvPointers.data(),
                    envPointers.data()) != 0) {
      Child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ProgramRun() {
    if (Child <= 0 || ExitStatus) return;
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
  }
  bool Started() const { return Child > 0; }
  // The exit status once the program has ended, polled up to the limit.
  std::optional<int> WaitForExit() {
    PollUntil([&] {
      int status = 0;
      if (waitpid(Child, &status, WNOHANG) == Child) ExitStatus = status;
      return ExitStatus.has_value();
    });
    return ExitStatus;
  }

 private:
  pid_t Child = -1;
  std::optional<int> ExitStatus;
};

class Tavra7EndToEnd : public ::testing::Test {
 protected:
  Tavra7EndToEnd() {
    fs::create_directories(Program().parent_path());
    fs::create_symlink(TAVRA7_BINARY, Program());
    const std::u16string programFolder = Root.Folder() + u"prog/";
    WriteFixtureDatabase(programFolder + u"Db/RU_VYR/", u"RU_VYR", 1,
                         {{u"Lumb.Loader.exe", ArgumentRecordingScript("arguments.txt")},
                          {u"Lumb.Core.dll", "library"}});
    AddFixtureDatabaseToList(programFolder + u"Vyr7.db.ini", u"RU_VYR");
  }
  fs::path Program() const { return Root.Path() / "prog" / "Tavra7"; }
  fs::path Home() const { return Root.Path() / "user" / "QLTR" / "Vyr7"; }
  ProgramRun Start(const std::vector<std::string>& arguments) {
    return ProgramRun(Program(), arguments,
                      {"HOME=" + (Root.Path() / "user").string(),
                       "TEMP=" + (Root.Path() / "tmp").string(), "QT_QPA_PLATFORM=offscreen"},
                      StandardError());
  }
  fs::path StandardError() const { return Root.Path() / "stderr.txt"; }

  TempDir Root;
};

TEST_F(Tavra7EndToEnd, CommandLineStartsTheLoaderAndCloses) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Received;
  };
  const Case cases[] = {
      {{"2", "ru", "6"}, "2\nru\n6\n"},
      {{"5", "en", "23"}, "5\nen\n23\n"},
      {{"0", "qz"}, "0\nqz\n"},
  };
  for (const auto& c : cases) {
    fs::remove(Home() / "arguments.txt");
    ProgramRun run = Start(c.Arguments);
    ASSERT_TRUE(run.Started());
    const std::optional<int> status = run.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "Tavra7 did not close";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    ASSERT_TRUE(PollUntil([&] { return fs::exists(Home() / "arguments.txt"); }))
        << "the loader never ran; stderr: " << ReadWholeFile(StandardError());
    EXPECT_EQ(ReadWholeFile(Home() / "arguments.txt"), c.Received);
    EXPECT_EQ(ReadWholeFile(Home() / "lumb.core.dll"), "library");
    EXPECT_TRUE(fs::is_directory(Root.Path() / "tmp" / "Vyr7"));
    EXPECT_EQ(ReadWholeFile(StandardError()).find("Tavra7:"), std::string::npos);
  }
}

TEST_F(Tavra7EndToEnd, AnHourThatIsNotANumberIsShownAndNothingStarts) {
  ProgramRun run = Start({"3", "ru", "x"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(PollUntil([&] {
    return ReadWholeFile(StandardError()).find("Tavra7: 'x' is not a valid integer value.\n") !=
           std::string::npos;
  })) << ReadWholeFile(StandardError());
  // The box waits for the user, and nothing has started by itself.
  EXPECT_FALSE(fs::exists(Home() / "Lumb.prog.ini"));
}

}  // namespace
