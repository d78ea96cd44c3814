// The whole bootstrap of Tavra7 (RunLoader) on a realistic installation: a
// 30 MB program and eight libraries of 1 to 8 MB, 66 MB of executable-like
// data in one database of group 1. Measured in one run:
//   cold (empty home folder) against the sequential design (one chunk after
//   the other, libbz2 alone, no overlap), also cold (goal >= 2.6 times
//   faster: the own decoder on every core, the next file decoded while one
//   is saved);
//   warm (nothing changed) against cold (goal >= 20 times faster), writing no
//   file but the two settings files (and the manifest when it changed);
//   cold and warm again beside 500 idle processes of this user, started and
//   ended by the benchmark (goal: each at most 1.15 times the time without);
//   cold and warm with the publisher check on (the database signed, a key in
//   the settings) against the same with it off (goals: at most 1.05 and 1.10
//   times the time);
//   the peak memory of a process that runs the bootstrap once.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BootstrapHost.h"
#include "ExecutableData.h"
#include "IdleProcesses.h"
#include "InstallationWriter.h"
#include "MemoryStream.h"
#include "PublisherCrypto.h"
#include "RunLoader.h"
#include "SignatureRecord.h"
#include "StoredPrograms.h"
#include "TempDir.h"
#include "Text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr std::size_t kProgramSize = 30 * kMegabyte;
constexpr int kLibraryCount = 8;  // of 1, 2, … 8 MB
// A desktop session runs 300 to 600 processes; the start must not care.
constexpr int kIdleProcessCount = 500;

// The argument that makes the program one bootstrap run in a fresh process,
// so that its peak memory is the bootstrap's own: "<flag><run> <root>".
constexpr std::string_view kRunFlag = "--run-bootstrap=";

std::u16string Folder(const fs::path& path) {
  return platform::FromPath(path) + u"/";
}

// Real file effects; the desktop is left out. Records the files a run writes.
class BenchHost : public BootstrapHost {
 public:
  explicit BenchHost(ExtractionDesign design) : Design(design) {}
  ExtractionDesign Extraction() const override { return Design; }
  void ShowMessage(std::u16string_view title, std::u16string_view text) override {
    std::fprintf(stderr, "%s: %s\n", platform::ToUtf8(title).c_str(),
                 platform::ToUtf8(text).c_str());
  }
  void Beep(unsigned) override {}
  std::optional<std::u16string> StartProgram(std::u16string_view, std::u16string_view) override {
    ++Starts;
    return std::nullopt;
  }
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override {
    Written.push_back(platform::ToPath(path).filename().string());
    BootstrapHost::SaveFile(path, content);
  }
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override {
    Written.push_back(platform::ToPath(iniPath).filename().string());
    BootstrapHost::WriteProfileString(iniPath, section, key, value);
  }
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override {
    Written.push_back(platform::ToPath(path).filename().string());
    BootstrapHost::WriteDatabaseList(path, list);
  }

  ExtractionDesign Design;
  int Starts = 0;
  std::vector<std::string> Written;
};

LoaderContext ContextIn(const fs::path& root) {
  const fs::path program = root / "program";
  return {Folder(program), platform::FromPath(program / "Vyr7.db.ini"), Folder(root / "home"),
          Folder(root / "temp")};
}

void EmptyHome(const LoaderContext& context) {
  fs::remove_all(platform::ToPath(context.HomeDir));
}

// One bootstrap; true when it started the loader.
bool RunOnce(const LoaderContext& context, BenchHost& host) {
  return RunLoader(context, LoaderChoice{}, host) && host.Starts == 1;
}

struct Installation {
  TempDir Root;
  LoaderContext Context;
  LoaderContext SignedContext;  // the same with the publisher check on
  std::size_t TotalSize = 0;

  Installation() : Context(ContextIn(Root.Path())) {
    const std::vector<FileToStore> files =
        LoaderAndLibraries(kProgramSize, kLibraryCount, kMegabyte);
    TotalSize = TotalBytes(files);
    WriteInstalledDatabase(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", 1, files);
    AddDatabaseToList(Context.DbIniPath, u"RU_VYR");
    const SecretSeed publisher = SecretSeed::Generate();
    StoreSignatureRecord(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR",
                         EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", 1, files), publisher));
    SignedContext = Context;
    SignedContext.PublisherKey = platform::FromUtf8(ToBase64(publisher.Public()));
  }
};

const Installation& TheInstallation() {
  static const Installation installation;
  return installation;
}

enum class Publisher { Unchecked, Checked };

const LoaderContext& ContextOf(const Installation& installation, Publisher publisher) {
  return publisher == Publisher::Checked ? installation.SignedContext : installation.Context;
}

void RunCold(benchmark::State& state, ExtractionDesign design,
             Publisher publisher = Publisher::Unchecked) {
  const Installation& installation = TheInstallation();
  const LoaderContext& context = ContextOf(installation, publisher);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyHome(context);
    BenchHost host(design);
    state.ResumeTiming();
    if (!RunOnce(context, host)) {
      state.SkipWithError("the bootstrap did not start the loader");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installation.TotalSize));
}

void BM_BootstrapColdSequentialDesign(benchmark::State& state) {
  RunCold(state, ExtractionDesign::Full);
}
void BM_BootstrapCold(benchmark::State& state) {
  RunCold(state, ExtractionDesign::Warm);
}
void BM_BootstrapColdBesideIdleProcesses(benchmark::State& state) {
  const IdleProcesses idle(kIdleProcessCount);
  RunCold(state, ExtractionDesign::Warm);
}

void BM_BootstrapColdSigned(benchmark::State& state) {
  RunCold(state, ExtractionDesign::Warm, Publisher::Checked);
}

void RunWarm(benchmark::State& state, Publisher publisher = Publisher::Unchecked) {
  const Installation& installation = TheInstallation();
  const LoaderContext& context = ContextOf(installation, publisher);
  EmptyHome(context);
  BenchHost first(ExtractionDesign::Warm);
  RunOnce(context, first);
  for (auto _ : state) {
    BenchHost host(ExtractionDesign::Warm);
    if (!RunOnce(context, host)) {
      state.SkipWithError("the bootstrap did not start the loader");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installation.TotalSize));
}

void BM_BootstrapWarm(benchmark::State& state) {
  RunWarm(state);
}
void BM_BootstrapWarmSigned(benchmark::State& state) {
  RunWarm(state, Publisher::Checked);
}
void BM_BootstrapWarmBesideIdleProcesses(benchmark::State& state) {
  const IdleProcesses idle(kIdleProcessCount);
  RunWarm(state);
}

// Real time: the parallel decoding spends CPU time on threads besides the caller.
BENCHMARK(BM_BootstrapColdSequentialDesign)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_BootstrapCold)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_BootstrapColdBesideIdleProcesses)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime();
BENCHMARK(BM_BootstrapWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BootstrapColdSigned)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_BootstrapWarmSigned)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BootstrapWarmBesideIdleProcesses)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// This process's peak resident memory in MB (VmHWM), 0 when unknown.
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) * 1024 / 1e6;
  }
  return 0;
}

// Runs `run` in a fresh process of this program, which prints its figures;
// false when the run failed.
bool RunInFreshProcess(const char* run) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string flag = std::string(kRunFlag) + run;
  const std::string root = TheInstallation().Root.Path().string();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    execl(self.c_str(), self.c_str(), flag.c_str(), root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The fresh process's side. "idle" only empties the home folder; "cold" and
// "cold-sequential" run from an empty home folder, "warm" from what the
// previous run left. Prints the peak memory and the files written.
int RunInThisProcess(std::string_view run, const fs::path& root) {
  const LoaderContext context = ContextIn(root);
  if (run != "warm") EmptyHome(context);
  BenchHost host(run == "cold-sequential" ? ExtractionDesign::Full : ExtractionDesign::Warm);
  if (run != "idle" && !RunOnce(context, host)) return 1;
  std::string names;
  for (const std::string& name : host.Written) names += (names.empty() ? "" : ", ") + name;
  std::printf("  %-16s peak %6.1f MB; files written: %s\n", std::string(run).c_str(),
              PeakMegabytes(), names.empty() ? "none" : names.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]).starts_with(kRunFlag)) {
    return RunInThisProcess(std::string_view(argv[1]).substr(kRunFlag.size()), argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Installation: %.1f MB in one program of %.0f MB and %d libraries of 1 to %d MB\n",
              TheInstallation().TotalSize / 1e6, kProgramSize / 1e6, kLibraryCount, kLibraryCount);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& ms = reporter.Milliseconds;
  const auto goal = [](bool met) { return met ? "met" : "not met"; };
  if (ms.contains("BM_BootstrapCold") && ms.contains("BM_BootstrapColdSigned")) {
    const double ratio = ms.at("BM_BootstrapColdSigned") / ms.at("BM_BootstrapCold");
    std::printf("cold: publisher check on / off:     %8.3f (goal <= 1.05: %s)\n", ratio,
                goal(ratio <= 1.05));
  }
  if (ms.contains("BM_BootstrapWarm") && ms.contains("BM_BootstrapWarmSigned")) {
    const double ratio = ms.at("BM_BootstrapWarmSigned") / ms.at("BM_BootstrapWarm");
    std::printf("warm: publisher check on / off:     %8.3f (goal <= 1.10: %s)\n", ratio,
                goal(ratio <= 1.10));
  }
  for (const char* name :
       {"BM_BootstrapColdSequentialDesign", "BM_BootstrapCold", "BM_BootstrapWarm",
        "BM_BootstrapColdBesideIdleProcesses", "BM_BootstrapWarmBesideIdleProcesses"}) {
    if (!ms.contains(name)) return 0;
  }
  const double sequential = ms.at("BM_BootstrapColdSequentialDesign");
  const double cold = ms.at("BM_BootstrapCold");
  const double warm = ms.at("BM_BootstrapWarm");
  const double coldBusy = ms.at("BM_BootstrapColdBesideIdleProcesses");
  const double warmBusy = ms.at("BM_BootstrapWarmBesideIdleProcesses");
  std::printf("bootstrap, cold, sequential design: %8.1f ms\n", sequential);
  std::printf("bootstrap, cold:                    %8.1f ms\n", cold);
  std::printf("bootstrap, warm (nothing changed):  %8.1f ms\n", warm);
  std::printf("beside %d idle processes, cold:    %8.1f ms\n", kIdleProcessCount, coldBusy);
  std::printf("beside %d idle processes, warm:    %8.1f ms\n", kIdleProcessCount, warmBusy);
  std::printf("cold: sequential design / this one: %8.2f (goal >= 2.6: %s)\n", sequential / cold,
              goal(sequential / cold >= 2.6));
  std::printf("warm: cold / warm:                  %8.2f (goal >= 20: %s)\n", cold / warm,
              goal(cold / warm >= 20));
  std::printf("  the same beside idle processes:   %8.2f (goal >= 20: %s)\n", coldBusy / warmBusy,
              goal(coldBusy / warmBusy >= 20));
  std::printf("cold: beside idle processes / not:  %8.2f (goal <= 1.15: %s)\n", coldBusy / cold,
              goal(coldBusy / cold <= 1.15));
  std::printf("warm: beside idle processes / not:  %8.2f (goal <= 1.15: %s)\n", warmBusy / warm,
              goal(warmBusy / warm <= 1.15));
  std::printf("one run in a fresh process (peak resident memory of the whole process):\n");
  for (const char* run : {"idle", "cold-sequential", "cold", "warm"}) {
    if (!RunInFreshProcess(run)) std::printf("  %s: the run failed\n", run);
  }
  std::printf("the same beside %d idle processes:\n", kIdleProcessCount);
  const IdleProcesses idle(kIdleProcessCount);
  for (const char* run : {"cold", "warm"}) {
    if (!RunInFreshProcess(run)) std::printf("  %s: the run failed\n", run);
  }
  return 0;
}
