// Settings files at sizes far beyond an installation's: the time must grow
// linearly with the size. Measured:
//   one key looked up after 10k, 100k and 1M lines of its section (file read,
//   parsed and searched);
//   the sections listed of files with 1k, 10k and 100k sections;
//   the child database list written for 1k, 10k and 100k databases (the list
//   file read, the child's list written in one pass and saved).
// Prints each time and, per tenfold size, the time ratio and the growth
// exponent log(ratio)/log(10): 1 is linear; the goal is at most 1.15, so that
// doubling the size costs at most 2.2 times the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Optionsdb.h"
#include "ProfileFile.h"
#include "SummaryReporter.h"
#include "TempDir.h"
#include "Text.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGoalExponent = 1.15;

const TempDir& Scratch() {
  static const TempDir dir;
  return dir;
}

// A file of the given text below the scratch folder, written once per name.
fs::path FileOf(const std::string& name, std::string (*make)(long), long size) {
  const fs::path path = Scratch().Path() / (name + "-" + std::to_string(size) + ".ini");
  if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << make(size);
  return path;
}

// One section of `lines` keys; the key looked up is the last.
std::string LongSection(long lines) {
  std::string text = "[Section]\n";
  for (long i = 0; i < lines; ++i)
    text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  return text;
}

// `sections` sections of two keys, as a database list holds them.
std::string ManySections(long sections) {
  std::string text;
  for (long i = 0; i < sections; ++i) {
    text += "[DB" + std::to_string(i) + "]\nPathDb=/srv/db/DB" + std::to_string(i) + "/\nNoUpd=0\n";
  }
  return text;
}

void BM_KeyAfterLines(benchmark::State& state) {
  const long lines = state.range(0);
  const std::u16string path = platform::FromPath(FileOf("lines", LongSection, lines));
  const std::u16string key = u"Key" + platform::FromUtf8(std::to_string(lines - 1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ProfileFile(path).ReadString(u"section", key, u""));
  }
}

void BM_ListSections(benchmark::State& state) {
  const std::u16string path = platform::FromPath(FileOf("sections", ManySections, state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::ProfileFile(path).ReadSections());
}

void BM_WriteChildList(benchmark::State& state) {
  const fs::path list = FileOf("databases", ManySections, state.range(0));
  const fs::path child = Scratch().Path() / "Lumb.db.ini";
  for (auto _ : state) {
    fs::remove(child);
    TOptionsDb databases(platform::FromPath(list), u"/srv/program/");
    databases.Write(platform::FromPath(child));
  }
}

struct Measured {
  const char* Name;
  void (*Function)(benchmark::State&);
  std::vector<long> Sizes;  // each tenfold the one before
};

const Measured kMeasured[] = {
    {"BM_KeyAfterLines", BM_KeyAfterLines, {10'000, 100'000, 1'000'000}},
    {"BM_ListSections", BM_ListSections, {1'000, 10'000, 100'000}},
    {"BM_WriteChildList", BM_WriteChildList, {1'000, 10'000, 100'000}},
};

double Exponent(double small, double large, long smallSize, long largeSize) {
  return std::log(large / small) / std::log(double(largeSize) / double(smallSize));
}

// Per tenfold step: real and CPU time, their ratios and exponents. The goal is
// judged on CPU time, which a shared machine disturbs less.
void PrintGrowth(const SummaryReporter& reporter, const std::string& name,
                 const std::vector<long>& sizes) {
  const auto& real = reporter.MillisecondsByRun;
  const auto& cpu = reporter.CpuMillisecondsByRun;
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    const std::string small = name + "/" + std::to_string(sizes[i]);
    const std::string large = name + "/" + std::to_string(sizes[i + 1]);
    if (!cpu.contains(small) || !cpu.contains(large)) continue;
    const double cpuExponent = Exponent(cpu.at(small), cpu.at(large), sizes[i], sizes[i + 1]);
    std::printf(
        "%-17s %7ld -> %7ld: real %8.1f -> %8.1f ms (ratio %5.1f, exponent %.2f), "
        "CPU %8.1f -> %8.1f ms (ratio %5.1f, exponent %.2f; goal <= %.2f: %s)\n",
        name.c_str(), sizes[i], sizes[i + 1], real.at(small), real.at(large),
        real.at(large) / real.at(small),
        Exponent(real.at(small), real.at(large), sizes[i], sizes[i + 1]), cpu.at(small),
        cpu.at(large), cpu.at(large) / cpu.at(small), cpuExponent, kGoalExponent,
        cpuExponent <= kGoalExponent ? "met" : "not met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const Measured& measured : kMeasured) {
    benchmark::internal::Benchmark* registered =
        benchmark::RegisterBenchmark(measured.Name, measured.Function);
    for (const long size : measured.Sizes) registered->Arg(size);
    registered->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Measured& measured : kMeasured) PrintGrowth(reporter, measured.Name, measured.Sizes);
  return 0;
}
