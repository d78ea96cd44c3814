// The real launcher binary, run offscreen under each of its names from a
// program folder of the test, with HOME and TEMP in the test's folder: it reads
// the installation, extracts a child script from a real database and starts it;
// the script records what it received.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ContentHash.h"
#include "ExtractionManifest.h"
#include "InstallationWriter.h"
#include "OtherUser.h"
#include "ProgramRun.h"
#include "ShareMount.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "UnstartablePrograms.h"

namespace fs = std::filesystem;

namespace {

// Writes $0, each argument in brackets and the working folder into
// "<own path>.received" (renamed into place, so a reader sees all or nothing).
constexpr std::string_view kChildScript =
    "#!/bin/sh\n"
    "out=\"$0.received\"\n"
    "{ echo \"$0\"; for a in \"$@\"; do echo \"[$a]\"; done; pwd; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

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

// Stores content as each program of both families in a database RU_VYR of
// group 1, listed for both families.
void InstallChild(const fs::path& program, std::string_view content) {
  const std::vector<std::uint8_t> script(content.begin(), content.end());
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

void InstallChildScript(const fs::path& program) {
  InstallChild(program, kChildScript);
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
  std::vector<std::unique_ptr<ProgramRun>> runs;
  for (std::size_t i = 0; i < std::size(roles); ++i) {
    folders.emplace_back(root.Path() / std::to_string(i));
    InstallChildScript(folders[i].Program);
    const fs::path launcher = folders[i].Program / roles[i].Name;
    fs::create_symlink(VYR_LAUNCHER_PATH, launcher);
    runs.push_back(std::make_unique<ProgramRun>(
        launcher,
        ProgramRun::Setup{roles[i].Arguments, folders[i].Environment(), folders[i].Working,
                          root.Path() / (std::to_string(i) + ".stderr")}));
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

    const std::optional<int> status = runs[i]->WaitForExit();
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
  ProgramRun run(launcher, {{}, folders.Environment(), folders.Working, errors});
  ASSERT_TRUE(run.Started());

  // The box stays until someone closes it; its line on stderr is what counts.
  const std::string expected =
      "Ошибка!!!: БД не найдены!!!" + (folders.UserHome / "QLTR" / "Vyr6").string() + "/\n";
  EXPECT_TRUE(PollUntil([&] { return ReadText(errors).find(expected) != std::string::npos; }))
      << ReadText(errors);
}

// A stored program that the system refuses to start, for each kind of
// refusal: the error box names the program and the system's reason.
TEST(LauncherEndToEndTest, AProgramTheSystemCannotStartIsReportedWithItsReason) {
  const std::vector<UnstartableProgram> cases = UnstartablePrograms();
  TempDir root;
  std::vector<std::unique_ptr<ProgramRun>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RunFolders folders(root.Path() / std::to_string(i));
    InstallChild(folders.Program, cases[i].Content);
    const fs::path launcher = folders.Program / "Vyr6";
    fs::create_symlink(VYR_LAUNCHER_PATH, launcher);
    runs.push_back(std::make_unique<ProgramRun>(
        launcher, ProgramRun::Setup{{},
                                    folders.Environment(),
                                    folders.Working,
                                    root.Path() / (std::to_string(i) + ".stderr")}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Kind);
    ASSERT_TRUE(runs[i]->Started());
    const fs::path program =
        root.Path() / std::to_string(i) / "userhome" / "QLTR" / "Vyr6" / "Lumb.Lumx.exe";
    const std::string expected =
        "Ошибка!!!: Не удалось запустить " + program.string() + ": " + cases[i].Reason + "\n";
    const fs::path errors = root.Path() / (std::to_string(i) + ".stderr");
    EXPECT_TRUE(PollUntil([&] { return ReadText(errors).find(expected) != std::string::npos; }))
        << ReadText(errors);
  }
}

// Two users of one machine whose logins set no TEMP, TMPDIR or
// XDG_RUNTIME_DIR, as desktop logins do not, start the launcher one after the
// other: each gets a temporary folder of their own under /tmp, and the child
// starts for both.
TEST(LauncherEndToEndTest, TwoUsersWithoutTemporaryVariablesEachGetTheirOwnFolder) {
  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const fs::path setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) GTEST_SKIP() << "runs the launcher through setpriv, not installed";
  const char* const names[] = {"nobody", "daemon"};
  const std::optional<UserIds> users[] = {FindUser(names[0]), FindUser(names[1])};
  TempDir root;
  fs::permissions(root.Path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path program = root.Path() / "program";
  InstallChildScript(program);
  fs::create_symlink(VYR_LAUNCHER_PATH, program / "Vyr6");

  // The users' folders under /tmp that this run makes: ours, and the toolkit's
  // own runtime folder, which it makes when XDG_RUNTIME_DIR is not set.
  std::vector<fs::path> madeHere;
  for (std::size_t i = 0; i < std::size(users); ++i) {
    ASSERT_TRUE(users[i]);
    for (const fs::path& folder : {fs::path("/tmp/vyr-" + std::to_string(users[i]->User)),
                                   fs::path("/tmp/runtime-") += names[i]}) {
      if (!fs::exists(fs::symlink_status(folder))) madeHere.push_back(folder);
    }
  }
  struct RemovedAtEnd {
    std::vector<fs::path>& Folders;
    ~RemovedAtEnd() {
      std::error_code ignored;
      for (const fs::path& folder : Folders) fs::remove_all(folder, ignored);
    }
  } removedAtEnd{madeHere};

  for (const std::optional<UserIds>& user : users) {
    const std::string uid = std::to_string(user->User);
    SCOPED_TRACE("user " + uid);
    const fs::path home = root.Path() / ("home-" + uid);
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), user->User, user->Group), 0);
    const fs::path errors = root.Path() / (uid + ".stderr");
    ProgramRun run(setpriv,
                   {{"--reuid=" + uid, "--regid=" + std::to_string(user->Group), "--clear-groups",
                     (program / "Vyr6").string()},
                    {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"},
                    home,
                    errors});
    ASSERT_TRUE(run.Started());
    const fs::path started = home / "QLTR" / "Vyr6" / "Lumb.Lumx.exe";
    EXPECT_TRUE(PollUntil([&] { return fs::exists(fs::path(started).concat(".received")); }))
        << ReadText(errors);
    const std::optional<int> status = run.WaitForExit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(ReadText(errors).find("Ошибка"), std::string::npos) << ReadText(errors);

    const fs::path own = "/tmp/vyr-" + uid;
    struct stat info {};
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user->User);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << "private to the user";
    EXPECT_TRUE(fs::is_directory(own / "Vyr6"));
    EXPECT_NE(ReadText(home / "QLTR" / "Vyr6" / "Lumb.prog.ini")
                  .find("TempPath=" + own.string() + "/Vyr6/"),
              std::string::npos);
  }
}

// The start log that starts at once wrote: each line whole, and each start's
// lines, told apart by the process id, from its start to its end.
void ExpectEachStartLoggedWhole(const fs::path& log, int starts) {
  const std::regex line(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (\[\d+\]) Vyr6 \S+ \+\d+\.\d ms: (.*)$)");
  std::map<std::string, std::vector<std::string>> steps;  // by process
  std::istringstream text(ReadText(log));
  for (std::string each; std::getline(text, each);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(each, match, line)) << each;
    steps[match[1].str()].push_back(match[2].str());
  }
  EXPECT_EQ(steps.size(), static_cast<std::size_t>(starts));
  for (const auto& [process, lines] : steps) {
    SCOPED_TRACE(process);
    EXPECT_TRUE(lines.front().starts_with("start as ")) << lines.front();
    EXPECT_TRUE(lines.back().starts_with("ended after ") &&
                lines.back().ends_with(" ms: the program started"))
        << lines.back();
  }
}

// Eight launchers of one user started at once on one home folder: every child
// starts, the manifest they leave, merged under its lock, vouches for every
// file they extracted, and the start log holds each start whole.
TEST(LauncherEndToEndTest, StartsThatMeetLeaveAManifestThatVouchesForEveryFile) {
  TempDir root;
  const RunFolders folders(root.Path());
  InstallChildScript(folders.Program);
  const fs::path launcher = folders.Program / "Vyr6";
  fs::create_symlink(VYR_LAUNCHER_PATH, launcher);
  constexpr int kStarts = 8;
  std::vector<std::unique_ptr<ProgramRun>> runs;
  for (int i = 0; i < kStarts; ++i) {
    runs.push_back(std::make_unique<ProgramRun>(
        launcher, ProgramRun::Setup{{},
                                    folders.Environment(),
                                    folders.Working,
                                    root.Path() / (std::to_string(i) + ".stderr")}));
  }
  for (int i = 0; i < kStarts; ++i) {
    const std::optional<int> status = runs[i]->WaitForExit();
    const std::string errors = ReadText(root.Path() / (std::to_string(i) + ".stderr"));
    ASSERT_TRUE(status.has_value()) << errors;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << errors;
  }

  const fs::path home = folders.UserHome / "QLTR" / "Vyr6";
  EXPECT_TRUE(fs::exists(home / "Lumb.Lumx.exe.received"));
  ExpectEachStartLoggedWhole(home / "Vyr.log", kStarts);
  const ExtractionManifest manifest = ExtractionManifest::Load(platform::FromPath(home) + u"/");
  for (const char* name : {"Lumb.Lumx.exe", "Lumb.LoaderX.exe", "Lumb.PrintX.exe"}) {
    SCOPED_TRACE(name);
    const ExtractedFile* entry = manifest.Find(platform::FromUtf8(name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(HashFileOfSize(platform::FromPath(home / name), entry->Size), entry->Content);
  }
}

// The database on a file server (the share simulator): once a start has
// recorded the database and its files settled, a warm start with nothing
// changed reads the pages that open the database and none of the stored files.
TEST(LauncherEndToEndTest, AWarmStartReadsAlmostNothingFromAShare) {
  const std::string why = ShareMount::WhyNotPossible();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir root;
  const fs::path server = root.Path() / "server";
  std::vector<FileToStore> files;
  const std::vector<std::uint8_t> script(kChildScript.begin(), kChildScript.end());
  for (const char16_t* name : {u"Lumb.Lumx.exe", u"Lumb.LoaderX.exe", u"Lumb.PrintX.exe"}) {
    files.push_back({name, script});
  }
  std::vector<std::uint8_t> library(3'000'000);
  for (std::size_t i = 0; i < library.size(); ++i)
    library[i] = static_cast<std::uint8_t>(i * 7919 >> 5);
  files.push_back({u"big.dll", library});
  WriteInstalledDatabase(platform::FromPath(server / "RU_VYR") + u"/", u"RU_VYR", 1, files);
  ShareMount share(VYR_SHARE_SIMULATOR, server, root.Path() / "share",
                   {std::chrono::microseconds(500), 1000});
  ASSERT_TRUE(share.Mounted());

  const RunFolders folders(root.Path() / "user");
  AddDatabaseToList(platform::FromPath(folders.Program / "Vyr6.db.ini"), u"RU_VYR",
                    platform::FromPath(root.Path() / "share" / "RU_VYR") + u"/");
  fs::create_symlink(VYR_LAUNCHER_PATH, folders.Program / "Vyr6");
  const fs::path received = folders.UserHome / "QLTR" / "Vyr6" / "Lumb.Lumx.exe.received";
  const auto start = [&] {
    fs::remove(received);
    ProgramRun run(folders.Program / "Vyr6",
                   {{}, folders.Environment(), folders.Working, root.Path() / "stderr"});
    EXPECT_TRUE(PollUntil([&] { return fs::exists(received); }))
        << ReadText(root.Path() / "stderr");
  };
  start();  // cold
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  start();  // records what it checked, settled
  const ShareMount::Counters before = share.Read();
  start();
  const ShareMount::Counters warm = share.Read() - before;

  EXPECT_LE(warm.Bytes, 256u * 1024) << warm.Reads << " reads";
  EXPECT_GT(warm.Bytes, 0u);
  EXPECT_EQ(ReadText(folders.UserHome / "QLTR" / "Vyr6" / "big.dll"),
            std::string(library.begin(), library.end()));
}

}  // namespace
