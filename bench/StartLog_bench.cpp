// The cost of the start log (bootstrap/StartLog.h, written by the programs'
// LoggingHost), on an installation of a program and eight libraries:
//   the lines of one start written alone (goal: under 1 ms);
//   Tavra7's bootstrap with the log and without, warm (nothing changed) and
//   cold (an empty home folder), in alternate rounds so that a drift of the
//   machine weighs on both alike: what the log adds to a start;
//   the start of the real launcher, from its process start to its child's,
//   and that start without what the log adds (goal: within 2 %). The
//   bootstrap alone, without the process and the program it starts, is no
//   start: a warm one keeps every file by its stamps in a fraction of a
//   millisecond, which a line written anywhere is a good part of.
// The system's log is written as the programs write it: on a machine without
// a syslog socket nothing is sent there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ExecutableData.h"
#include "InstallationWriter.h"
#include "LoggedStart.h"
#include "LoggingHost.h"
#include "RunLoader.h"
#include "StartLog.h"
#include "StoredPrograms.h"
#include "SummaryReporter.h"
#include "TempDir.h"
#include "Text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr std::size_t kProgramSize = 8 * kMegabyte;
constexpr int kLibraryCount = 8;  // of 0.25, 0.5, … 2 MB
// The steps a start of this installation logs: start, settings, list, two
// settings files, the database, nine files, served, started, end.
constexpr int kLinesOfAStart = 18;
// How long a launcher's start may take before the benchmark gives up on it.
constexpr int kChildWaitMilliseconds = 20000;
// The launcher's retrieval program: tells the benchmark, through the pipe
// beside it, that it started.
constexpr std::string_view kChildScript = "#!/bin/sh\necho started > \"$0.pipe\"\n";

std::u16string Folder(const fs::path& path) {
  return platform::FromPath(path) + u"/";
}

// The programs' host with the desktop and the program start left out.
class BenchHost : public LoggingHost {
 public:
  void Beep(unsigned) override {}

 protected:
  void ShowBox(std::u16string_view title, std::u16string_view text) override {
    std::fprintf(stderr, "%s: %s\n", platform::ToUtf8(title).c_str(),
                 platform::ToUtf8(text).c_str());
  }
  std::optional<std::u16string> StartProgramNow(std::u16string_view, std::u16string_view) override {
    return std::nullopt;
  }
};

struct Installation {
  TempDir Root;
  LoaderContext Context;

  Installation() {
    const fs::path program = Root.Path() / "program";
    fs::create_directories(program);
    WriteFolderSettings(platform::FromPath(program / "Vyr6.prog.ini"), u"Vyr6",
                        platform::FromPath(Root.Path() / "launcher-home"),
                        platform::FromPath(Root.Path() / "temp"));
    Context = {Folder(program), platform::FromPath(program / "Vyr7.db.ini"),
               Folder(Root.Path() / "home"), Folder(Root.Path() / "temp")};
    std::vector<FileToStore> files = LoaderAndLibraries(kProgramSize, kLibraryCount, kMegabyte / 4);
    files.push_back({u"Lumb.Lumx.exe", ByteVector(kChildScript.begin(), kChildScript.end())});
    WriteInstalledDatabase(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", 1, files);
    AddDatabaseToList(Context.DbIniPath, u"RU_VYR");
    AddDatabaseToList(platform::FromPath(program / "Vyr6.db.ini"), u"RU_VYR");
    fs::create_symlink(VYR_LAUNCHER_PATH, program / "Vyr6");
  }
};

const Installation& TheInstallation() {
  static const Installation installation;
  return installation;
}

StartDescription Description(const LoaderContext& context) {
  StartDescription description;
  description.Program = u"Tavra7";
  description.ExecutablePath = context.ExeDir + u"Tavra7";
  description.Parameters = {u"2", u"ru", u"6"};
  description.SettingsFile = context.ExeDir + u"Vyr7.prog.ini";
  description.Section = u"Tavra7";
  description.HomeDir = context.HomeDir;
  description.TempDir = context.TempDir;
  return description;
}

// One start; with the log as the programs run it, else the bootstrap alone.
void Start(bool logged) {
  const LoaderContext& context = TheInstallation().Context;
  BenchHost host;
  const auto run = [&] {
    RunLoader(context, LoaderChoice{}, host);
    return std::u16string();
  };
  if (logged) {
    RunLoggedStart(host, Description(context), run);
  } else {
    run();
  }
}

// The lines of one start, written by a StartLog into a home folder of its own.
void BM_LinesOfAStart(benchmark::State& state) {
  const TempDir home;
  const std::u16string folder = Folder(home.Path());
  const std::u16string step = u"kept " + folder +
                              u"lib8.dll: unchanged after a check of its content (home file stamp "
                              u"too recent)";
  for (auto _ : state) {
    StartLog log(u"Tavra7", folder);
    for (int line = 0; line < kLinesOfAStart; ++line) {
      log.Write(platform::LogSeverity::Information, step);
    }
  }
}
BENCHMARK(BM_LinesOfAStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Starts with the log and without in alternate rounds, the order switched each
// round; prepare runs before each start, untimed. The median milliseconds of
// each: {without, with}.
std::pair<double, double> Paired(int rounds, const std::function<void()>& prepare) {
  std::vector<double> without;
  std::vector<double> with;
  for (int round = 0; round < rounds; ++round) {
    for (const bool logged : {round % 2 == 0, round % 2 != 0}) {
      prepare();
      const auto began = std::chrono::steady_clock::now();
      Start(logged);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
              .count();
      (logged ? with : without).push_back(ms);
    }
  }
  return {Median(without), Median(with)};
}

// Milliseconds from the start of the real launcher's process to its child's
// start, warm; the median of rounds. Each launcher is ended once its child
// ran, instead of waiting for its closing tick.
double LauncherStart(int rounds) {
  const fs::path root = TheInstallation().Root.Path();
  const fs::path pipe = root / "launcher-home" / "Lumb.Lumx.exe.pipe";
  fs::create_directories(pipe.parent_path());
  mkfifo(pipe.c_str(), 0600);
  std::string launcher = (root / "program" / "Vyr6").string();
  char* argv[] = {launcher.data(), nullptr};
  std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen"};
  for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::vector<double> times;
  for (int round = 0; round <= rounds; ++round) {  // the first fills the home folder
    // Open before the start, so that the child's write is never refused.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto began = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    pollfd child{reader, POLLIN, 0};
    char said[16];
    const bool started = spawned == 0 && poll(&child, 1, kChildWaitMilliseconds) == 1 &&
                         read(reader, said, sizeof said) > 0;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // The child's end closed before the next round's reader opens: that one
    // must not take it for its own child's.
    while (started && poll(&child, 1, kChildWaitMilliseconds) == 1 &&
           read(reader, said, sizeof said) > 0) {
    }
    close(reader);
    if (spawned == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!started) return 0;
    if (round > 0) times.push_back(ms);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto goal = [](bool met) { return met ? "met" : "not met"; };
  if (reporter.Milliseconds.contains("BM_LinesOfAStart")) {
    const double lines = reporter.Milliseconds.at("BM_LinesOfAStart");
    std::printf("the %d lines of a start:            %8.3f ms (goal < 1 ms: %s)\n", kLinesOfAStart,
                lines, goal(lines < 1));
  }

  const LoaderContext& context = TheInstallation().Context;
  const fs::path home = platform::ToPath(context.HomeDir);
  Start(false);  // the home folder filled: the warm starts keep every file
  const auto [warm, warmLogged] = Paired(400, [] {});
  const auto [cold, coldLogged] = Paired(12, [&] { fs::remove_all(home); });
  std::printf("start, warm, without the log / with:  %8.3f / %8.3f ms, the log %+.3f ms\n", warm,
              warmLogged, warmLogged - warm);
  std::printf("start, cold, without the log / with:  %8.1f / %8.1f ms\n", cold, coldLogged);
  std::printf("the bootstrap alone, warm, with the log / without: %8.3f\n", warmLogged / warm);
  std::printf("the same, cold:                       %8.3f\n", coldLogged / cold);
  const double start = LauncherStart(40);
  if (start <= 0) {
    std::printf("the launcher's start: its child never started\n");
    return 1;
  }
  const double added = std::max(warmLogged - warm, 0.0);
  std::printf("the launcher's start, warm, to its child: %8.2f ms, of which the log %.3f ms\n",
              start, added);
  std::printf("a start with the log / without:       %8.4f (goal <= 1.02: %s)\n",
              start / (start - added), goal(start / (start - added) <= 1.02));
  return 0;
}
