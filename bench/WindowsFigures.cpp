// Figures of a Windows build, run under Wine by scripts/bench-windows.sh for
// the 64-bit and the 32-bit build (the benchmark library is not built for
// Windows): the own bzip2 decoder against one-thread libbz2 on the chunks of
// 32 MB of executable data, and the whole bootstrap of Tavra7 cold (empty
// home folder; also in the sequential design, libbz2 alone) and warm, on the
// installation of the bootstrap benchmark. Prints one "figure: value unit"
// line each, which the script sets side by side for the two widths.
#include <bzlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchInstallation.h"
#include "Bzip2Decoder.h"
#include "ExecutableData.h"
#include "RecordKey.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDecoderDataSize = 32u << 20;

// Mean milliseconds of one call of run, over at least `rounds` calls and
// `seconds`; setup runs before each call, untimed. 0 when a call failed.
double MeanMilliseconds(
    int rounds, double seconds, const std::function<bool()>& run,
    const std::function<void()>& setup = [] {}) {
  std::chrono::duration<double, std::milli> total{};
  int done = 0;
  while (done < rounds || total.count() < seconds * 1000) {
    setup();
    const auto start = Clock::now();
    if (!run()) return 0;
    total += Clock::now() - start;
    ++done;
  }
  return total.count() / done;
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
  const double ownRate = megabytes / MeanMilliseconds(3, 3, own) * 1000;
  const double referenceRate = megabytes / MeanMilliseconds(3, 3, reference) * 1000;
  PrintFigure("decoder, own (1 thread)", ownRate, "MB/s");
  PrintFigure("decoder, libbz2 (1 thread)", referenceRate, "MB/s");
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
              MeanMilliseconds(3, 0, run(ExtractionDesign::Full), empty), "ms");
  PrintFigure("bootstrap, cold", MeanMilliseconds(5, 0, run(ExtractionDesign::Warm), empty), "ms");
  PrintFigure("bootstrap, warm", MeanMilliseconds(10, 2, run(ExtractionDesign::Warm)), "ms");
}

}  // namespace

int main() {
  std::printf("build: %zu-bit\n", sizeof(void*) * 8);
  DecoderFigures();
  BootstrapFigures();
  return 0;
}
