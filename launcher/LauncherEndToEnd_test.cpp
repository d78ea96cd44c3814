// The real launcher binary, run offscreen under each of its names from a
// program folder of the test, with HOME and TEMP in the test's folder: it reads
// the installation, extracts a child script from a real database and starts it;
// the script records what it received.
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

#include "InstallationWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

// Writes $0, each argument in brackets and the working folder into
// "<own path>.received" (renamed into place, so a reader sees all or nothing).
constexpr std::string_view kChildScript =
    "#!/bin/sh\n"
    "out=\"$0.received\"\n"
    "{ echo \"$0\"; for a in \"$@\"; do echo \"[$a]\"; done; pwd; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

// Polls until the condition holds or the deadline passes.
template <class Condition>
bool PollUntil(Condition condition) {
  const Clock::time_point end = Clock::now() + kDeadline;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// One launcher process with its own environment, working folder and stderr file.
class LauncherRun {
 public:
  LauncherRun(const fs::path& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, const fs::path& workingFolder,
              const fs::path& errorFile) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
      envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      Pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~LauncherRun() {
    if (Pid > 0 && !ExitStatus) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  bool Started() const { return Pid > 0; }
  // The exit status once the process has ended by itself.
  std::optional<int> Wait() {
    if (!ExitStatus && Pid > 0) {
      PollUntil([this] {
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG) != Pid) return false;
        ExitStatus = status;
        return true;
      });
    }
    return ExitStatus;
  }

 private:
  pid_t Pid = -1;
  std::optional<int> ExitStatus;
};

struct RoleRun {
  std::string Name;
  std::vector<std::string> Arguments;
  std::string FamilyFolder;
  std::string Section;
  std::string StartedProgram;
  std::vector<std::string> ChildArguments;
};

// The installation, user folders and working folder of one role's run.
struct RunFolders {
  explicit RunFolders(const fs::path& root)
      : Program(root / "program"),
        UserHome(root / "userhome"),
        UserTemp(root / "usertemp"),
        Working(root / "cwd"),
        Runtime(root / "runtime") {
    for (const fs::path& folder : {Program, UserHome, UserTemp, Working, Runtime}) {
      fs::create_directories(folder);
    }
    fs::permissions(Runtime, fs::perms::owner_all);
  }
  fs::path Program, UserHome, UserTemp, Working, Runtime;

  std::vector<std::string> Environment() const {
    return {"HOME=" + UserHome.string(), "TEMP=" + UserTemp.string(),
            "XDG_RUNTIME_DIR=" + Runtime.string(), "PATH=/usr/bin:/bin",
            "QT_QPA_PLATFORM=offscreen"};
  }
};

void InstallChildScript(const fs::path& program) {
  const std::vector<std::uint8_t> script(kChildScript.begin(), kChildScript.end());
  std::vector<FileToStore> files;
  for (const char16_t* name : {u"Lumb.Lumb.exe", u"Lumb.PrintB.exe", u"Lumb.Loader.exe",
                               u"Lumb.Lumx.exe", u"Lumb.PrintX.exe", u"Lumb.LoaderX.exe"}) {
    files.push_back({name, script});
  }
  const std::u16string folder = platform::FromPath(program / "Db" / "RU_VYR") + u"/";
  WriteInstalledDatabase(folder, u"RU_VYR", 1, files);
  for (const char* list : {"Vyr6.db.ini", "Vyr7.db.ini"}) {
    AddDatabaseToList(platform::FromPath(program / list), u"RU_VYR");
  }
}

TEST(LauncherEndToEndTest, EachNameStartsItsProgramWithItsParameters) {
  const RoleRun roles[] = {
      {"Vyr6", {"ignored"}, "Vyr6", "[Lumx]", "Lumb.Lumx.exe", {}},
      {"Vyr67", {}, "Vyr6", "[Lumx]", "Lumb.Lumx.exe", {}},
      {"Tavra6", {"2", "ru", "6"}, "Vyr6", "[Lumx]", "Lumb.LoaderX.exe", {"2", "ru", "6"}},
      {"Tavra67",
       {"a b", "2", "3", "4", "5", "6", "7"},
       "Vyr6",
       "[Lumx]",
       "Lumb.LoaderX.exe",
       {"a", "b", "2", "3", "4", "5"}},
      {"Tavra67", {}, "Vyr6", "[Lumx]", "Lumb.LoaderX.exe", {"0"}},
      {"Start", {"x"}, "Vyr7", "[Lumb]", "Lumb.Lumb.exe", {}},
  };
  TempDir root;
  std::vector<RunFolders> folders;
  std::vector<std::unique_ptr<LauncherRun>> runs;
  for (std::size_t i = 0; i < std::size(roles); ++i) {
    folders.emplace_back(root.Path() / std::to_string(i));
    InstallChildScript(folders[i].Program);
    const fs::path launcher = folders[i].Program / roles[i].Name;
    fs::create_symlink(VYR_LAUNCHER_PATH, launcher);
    runs.push_back(std::make_unique<LauncherRun>(launcher, roles[i].Arguments,
                                                 folders[i].Environment(), folders[i].Working,
                                                 root.Path() / (std::to_string(i) + ".stderr")));
  }

  for (std::size_t i = 0; i < std::size(roles); ++i) {
    const RoleRun& role = roles[i];
    SCOPED_TRACE(role.Name + " run " + std::to_string(i));
    ASSERT_TRUE(runs[i]->Started());
    const fs::path home = folders[i].UserHome / "QLTR" / role.FamilyFolder;
    const fs::path started = home / role.StartedProgram;
    const fs::path received = fs::path(started).concat(".received");
    ASSERT_TRUE(PollUntil([&] { return fs::exists(received); }));

    std::string expected = started.string() + "\n";
    for (const std::string& argument : role.ChildArguments) expected += "[" + argument + "]\n";
    expected += folders[i].Working.string() + "\n";
    EXPECT_EQ(ReadText(received), expected);

    const std::string settings = ReadText(home / "Lumb.prog.ini");
    EXPECT_NE(settings.find(role.Section), std::string::npos);
    EXPECT_NE(settings.find("TempPath=" + (folders[i].UserTemp / role.FamilyFolder).string() + "/"),
              std::string::npos);
    EXPECT_TRUE(fs::is_directory(folders[i].UserTemp / role.FamilyFolder));

    const std::optional<int> status = runs[i]->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(ReadText(root.Path() / (std::to_string(i) + ".stderr")).find("Ошибка"),
              std::string::npos);
  }
}

TEST(LauncherEndToEndTest, FailureShowsTheErrorBoxAtTheTick) {
  TempDir root;
  const RunFolders folders(root.Path());
  const fs::path launcher = folders.Program / "Vyr67";
  fs::create_symlink(VYR_LAUNCHER_PATH, launcher);
  const fs::path errors = root.Path() / "stderr";
  LauncherRun run(launcher, {}, folders.Environment(), folders.Working, errors);
  ASSERT_TRUE(run.Started());

  // The box stays until someone closes it; its line on stderr is what counts.
  const std::string expected =
      "Ошибка!!!: БД не найдены!!!" + (folders.UserHome / "QLTR" / "Vyr6").string() + "/\n";
  EXPECT_TRUE(PollUntil([&] { return ReadText(errors).find(expected) != std::string::npos; }))
      << ReadText(errors);
}

}  // namespace
