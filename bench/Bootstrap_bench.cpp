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
//   the peak memory of a process that runs the bootstrap once, also with the
//   publisher check on, and on a database whose signature record a writer of
//   its folder made of 20,000 chunks of zeros (a few MB that decode to 640 MB):
//   refused before it is decoded, its start is to stay within the peak of a
//   usual signed start (goal: at most 1.05 times it).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchInstallation.h"
#include "Docfile.h"
#include "HostileSignatureRecords.h"
#include "IdleProcesses.h"
#include "SummaryReporter.h"

namespace {

namespace fs = std::filesystem;

// A desktop session runs 300 to 600 processes; the start must not care.
constexpr int kIdleProcessCount = 500;

// The argument that makes the program one bootstrap run in a fresh process,
// so that its peak memory is the bootstrap's own: "<flag><run> <root>".
constexpr std::string_view kRunFlag = "--run-bootstrap=";
// The records of the planted signature record: 640 MB once decoded.
constexpr std::uint32_t kPlantedRecordChunks = 20000;

// A signed installation of one small loader whose signature record a writer
// of the database folder replaced with kPlantedRecordChunks chunks of zeros.
struct PlantedRecordInstallation {
  TempDir Root;

  PlantedRecordInstallation() {
    const LoaderContext context = ContextIn(Root.Path());
    const std::string loader = "#!/bin/sh\n";
    const std::vector<FileToStore> files = {{u"Lumb.Loader.exe", {loader.begin(), loader.end()}}};
    WriteInstalledDatabase(context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", 1, files);
    AddDatabaseToList(context.DbIniPath, u"RU_VYR");
    SignDatabase(Root.Path(), files);
    TDocFile document(context.ExeDir + u"Db/RU_VYR/RU_VYR.dbo", 0);
    if (StoreRecordOfManyChunks(document, kPlantedRecordChunks) != 0) {
      throw std::runtime_error("cannot plant the signature record");
    }
  }
};

// The benchmarks whose times the summary compares.
constexpr const char* kAllBenchmarks[] = {"BM_BootstrapColdSequentialDesign", "BM_BootstrapCold",
                                          "BM_BootstrapWarm", "BM_BootstrapColdBesideIdleProcesses",
                                          "BM_BootstrapWarmBesideIdleProcesses"};

void RunCold(benchmark::State& state, ExtractionDesign design,
             Publisher publisher = Publisher::Unchecked) {
  const Installation& installation = TheInstallation();
  const LoaderContext& context = installation.ContextOf(publisher);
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
  const LoaderContext& context = installation.ContextOf(publisher);
  EmptyHome(context);
  BenchHost first(ExtractionDesign::Warm);
  RunOnce(context, first);
  // Past the timestamp step a start records what it checked as settled: the
  // warm starts measured trust their stamps, as every start after the first
  // few seconds does.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  BenchHost settling(ExtractionDesign::Warm);
  RunOnce(context, settling);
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

// Runs `run` in a fresh process of this program on the installation in root;
// it prints its figures. Its peak in MB, nothing when the run failed.
std::optional<double> RunInFreshProcess(const char* run, const fs::path& root) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string flag = std::string(kRunFlag) + run;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    execl(self.c_str(), self.c_str(), flag.c_str(), root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  double peak = 0;
  std::ifstream(root / ("peak-" + std::string(run))) >> peak;
  return peak;
}

// The fresh process's side. "idle" only empties the home folder; "cold" and
// "cold-sequential" run from an empty home folder, "warm" from what the
// previous run left; "signed-cold" and "signed-warm" the same with the
// publisher check on; "planted-record" with the check on a database whose
// record is to be refused. Prints the peak memory and the files written, and
// keeps the peak in root ("peak-<run>").
int RunInThisProcess(std::string_view run, const fs::path& root) {
  const bool checked = run.starts_with("signed") || run == "planted-record";
  const LoaderContext context = checked ? SignedContextIn(root) : ContextIn(root);
  if (!run.ends_with("warm")) EmptyHome(context);
  BenchHost host(run == "cold-sequential" ? ExtractionDesign::Full : ExtractionDesign::Warm);
  const bool started = run != "idle" && RunOnce(context, host);
  if (started != (run != "idle" && run != "planted-record")) return 1;
  std::string names;
  for (const std::string& name : host.Written) names += (names.empty() ? "" : ", ") + name;
  const double peak = PeakMegabytes();
  std::printf("  %-16s peak %6.1f MB; files written: %s\n", std::string(run).c_str(), peak,
              names.empty() ? "none" : names.c_str());
  std::ofstream(root / ("peak-" + std::string(run))) << peak << '\n';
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
  const bool all = std::all_of(std::begin(kAllBenchmarks), std::end(kAllBenchmarks),
                               [&](const char* name) { return ms.contains(name); });
  if (all) {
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
  }
  const fs::path root = TheInstallation().Root.Path();
  std::printf("one run in a fresh process (peak resident memory of the whole process):\n");
  for (const char* run :
       {"idle", "cold-sequential", "cold", "warm", "signed-cold", "signed-warm"}) {
    if (!RunInFreshProcess(run, root)) std::printf("  %s: the run failed\n", run);
  }
  const PlantedRecordInstallation planted;
  std::printf(
      "a signature record of %u chunks (%.0f MB decoded) planted in a %.1f MB database:\n",
      kPlantedRecordChunks, kPlantedRecordChunks * 32000 / 1e6,
      fs::file_size(planted.Root.Path() / "program" / "Db" / "RU_VYR" / "RU_VYR.dbo") / 1e6);
  const std::optional<double> refused = RunInFreshProcess("planted-record", planted.Root.Path());
  double usual = 0;
  std::ifstream(root / "peak-signed-warm") >> usual;
  if (!refused || usual <= 0) {
    std::printf("  planted-record: the run failed, or started its program\n");
  } else {
    std::printf("planted record / usual signed start: %7.2f (goal <= 1.05: %s)\n", *refused / usual,
                goal(*refused / usual <= 1.05));
  }
  std::printf("the same beside %d idle processes:\n", kIdleProcessCount);
  const IdleProcesses idle(kIdleProcessCount);
  for (const char* run : {"cold", "warm"}) {
    if (!RunInFreshProcess(run, root)) std::printf("  %s: the run failed\n", run);
  }
  return 0;
}
