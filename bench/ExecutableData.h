// Data for the benchmarks that compresses as programs do: this machine's own
// programs and libraries, and whole-buffer bzip2 compression as the stored
// records hold it. Benchmark code only; single-threaded.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;

// Exactly size bytes of the ELF programs and libraries below /usr/bin and
// /usr/lib, concatenated in path order; fewer when the machine has fewer.
ByteVector CollectExecutableData(std::size_t size);

// One bzip2 stream of content (block size 9, work factor 30).
ByteVector CompressChunk(std::span<const std::uint8_t> content);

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
