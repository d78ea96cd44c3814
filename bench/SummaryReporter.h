// The console output of a benchmark run, with each benchmark's figures kept
// by name for the summary a benchmark program prints after it. Benchmark code
// only; single-threaded.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console output, and each benchmark's mean real time per iteration in
// milliseconds and its bytes per second, by function name, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> Milliseconds;
  // Real and CPU time by function name and arguments ("BM_Read/1000").
  std::map<std::string, double> MillisecondsByRun;
  std::map<std::string, double> CpuMillisecondsByRun;
  std::map<std::string, double> BytesPerSecond;
};
