// Figures of a Windows build, run under Wine by scripts/bench-windows.sh for
// the 64-bit and the 32-bit build (the benchmark library is not built for
// Windows): the own bzip2 decoder against one-thread libbz2 on the chunks of
// 32 MB of executable data, in MB per second of the decoding thread's own CPU
// time (other work on the machine then hardly moves them); and the whole
// bootstrap of Tavra7 cold (empty home folder; also in the sequential design,
// libbz2 alone) and warm, on the installation of the bootstrap benchmark, the
// best real time of several runs. Prints one "figure: value unit" line each,
// which the script sets side by side for the two widths.
#include <bzlib.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "BenchInstallation.h"
#include "Bzip2Decoder.h"
#include "ExecutableData.h"
#include "RecordKey.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDecoderDataSize = 32u << 20;

// The calling thread's CPU time so far, in milliseconds.
double ThreadCpuMilliseconds() {
  FILETIME creation, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
  const auto milliseconds = [](FILETIME time) {
    return (static_cast<double>(time.dwHighDateTime) * 4294967296.0 + time.dwLowDateTime) / 1e4;
  };
  return milliseconds(kernel) + milliseconds(user);
}

struct Timing {
  double BestMilliseconds = 0;  // real time of the fastest call
  double CpuMilliseconds = 0;   // the calling thread's CPU time per call, mean
};

// Times at least `rounds` calls of run and `seconds` in all; setup runs
// before each call, untimed. Zeros when a call failed.
Timing Measure(
    int rounds, double seconds, const std::function<bool()>& run,
    const std::function<void()>& setup = [] {}) {
  Timing timing{std::numeric_limits<double>::max(), 0};
  std::chrono::duration<double, std::milli> total{};
  int done = 0;
  while (done < rounds || total.count() < seconds * 1000) {
    setup();
    const double cpuStart = ThreadCpuMilliseconds();
    const auto start = Clock::now();
    if (!run()) return {};
    const std::chrono::duration<double, std::milli> real = Clock::now() - start;
    timing.CpuMilliseconds += ThreadCpuMilliseconds() - cpuStart;
    timing.BestMilliseconds = std::min(timing.BestMilliseconds, real.count());
    total += real;
    ++done;
  }
  timing.CpuMilliseconds /= done;
  return timing;
}

void PrintFigure(const char* figure, double value, const char* unit) {
  std::printf("%s: %.2f %s\n", figure, value, unit);
  std::fflush(stdout);
}

void DecoderFigures() {
  const ByteVector data = CollectExecutableData(kDecoderDataSize);
  std::vector<ByteVector> chunks;
  for (std::size_t offset = 0; offset < data.size(); offset += kChunkSize) {
    chunks.push_back(
        CompressChunk(std::span(data).subspan(offset, std::min(kChunkSize, data.size() - offset))));
  }
  ByteVector out(kChunkSize);
  const auto own = [&] {
    for (const ByteVector& chunk : chunks) {
      if (!codec::DecodeBzip2Stream(chunk, out)) return false;
    }
    return true;
  };
  const auto reference = [&] {
    for (ByteVector& chunk : chunks) {
      auto size = static_cast<unsigned int>(out.size());
      if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                     reinterpret_cast<char*>(chunk.data()),
                                     static_cast<unsigned int>(chunk.size()), 0, 0) != BZ_OK) {
        return false;
      }
    }
    return true;
  };
  const double megabytes = data.size() / 1e6;
  const double ownRate = megabytes / Measure(3, 3, own).CpuMilliseconds * 1000;
  const double referenceRate = megabytes / Measure(3, 3, reference).CpuMilliseconds * 1000;
  PrintFigure("decoder, own (1 thread)", ownRate, "MB/s CPU");
  PrintFigure("decoder, libbz2 (1 thread)", referenceRate, "MB/s CPU");
  PrintFigure("decoder, own / libbz2", ownRate / referenceRate, "");
}

void BootstrapFigures() {
  const LoaderContext& context = TheInstallation().Context;
  const auto run = [&](ExtractionDesign design) {
    return [&context, design] {
      BenchHost host(design);
      return RunOnce(context, host);
    };
  };
  const auto empty = [&] { EmptyHome(context); };
  PrintFigure("bootstrap, cold, sequential design",
              Measure(3, 0, run(ExtractionDesign::Full), empty).BestMilliseconds, "ms");
  PrintFigure("bootstrap, cold", Measure(5, 0, run(ExtractionDesign::Warm), empty).BestMilliseconds,
              "ms");
  // Past the timestamp step a start records what it checked as settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  run(ExtractionDesign::Warm)();
  PrintFigure("bootstrap, warm", Measure(10, 2, run(ExtractionDesign::Warm)).BestMilliseconds,
              "ms");
}

}  // namespace

int main() {
  std::printf("build: %zu-bit\n", sizeof(void*) * 8);
  DecoderFigures();
  BootstrapFigures();
  return 0;
}
