// Reading one large stored file of executable-like data through the storage
// library, with its chunks decoded on every core and chunk by chunk, against
// the bare bzip2 decompression of the same chunks from memory on one thread;
// and the project's own decoder alone on the same chunks, also one thread.
// Prints the throughputs in MB/s of output and the ratios: the own decoder
// should reach 1.7 times the library's one-thread decompression, the parallel
// read 3.2 times on two cores, and the chunk-by-chunk read should cost at most
// 10% over the library's decompression (ratio >= 0.9).
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <db_cxx.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Bzip2Decoder.h"
#include "Docfile.h"
#include "ExecutableData.h"
#include "MemoryStream.h"
#include "StorageWriter.h"
#include "SummaryReporter.h"
#include "TempDir.h"

namespace {

constexpr std::size_t kDataSize = 32u << 20;  // 32 MiB, over 30 MB
constexpr std::u16string_view kStoredName = u"programs.exe";

// The stored file, its compressed chunks in memory, and the database holding
// exactly those chunks.
struct Fixture {
  TempDir Dir;
  std::size_t DataSize = 0;
  std::vector<ByteVector> Chunks;
  std::unique_ptr<TDocFile> Reader;

  Fixture() {
    const ByteVector data = CollectExecutableData(kDataSize);
    DataSize = data.size();
    const std::u16string path = Dir.Folder() + u"bench.dbo";
    {
      TDocFile writer(path, DB_CREATE);
      for (std::size_t offset = 0; offset < data.size(); offset += kChunkSize) {
        const std::size_t size = std::min(kChunkSize, data.size() - offset);
        Chunks.push_back(CompressChunk(std::span(data).subspan(offset, size)));
        const auto chunk = static_cast<std::uint32_t>(Chunks.size() - 1);
        PutRawRecord(writer, *MakeStoredFileKey(0, kStoredName, chunk), Chunks.back());
      }
    }
    Reader = std::make_unique<TDocFile>(path, DB_RDONLY);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void ReadStoredFile(benchmark::State& state, ChunkDecoding decoding) {
  Fixture& fixture = TheFixture();
  platform::MemoryStream stream;
  for (auto _ : state) {
    stream.Clear();
    if (fixture.Reader->ReadStoredFile(stream, kStoredName, 0, decoding) != 0 ||
        stream.Size() != fixture.DataSize) {
      state.SkipWithError("ReadStoredFile failed");
      break;
    }
    benchmark::DoNotOptimize(stream.Data().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.DataSize));
}

void BM_ReadStoredFileParallel(benchmark::State& state) {
  ReadStoredFile(state, ChunkDecoding::Parallel);
}
void BM_ReadStoredFileSequential(benchmark::State& state) {
  ReadStoredFile(state, ChunkDecoding::Sequential);
}

void BM_Bzip2DecompressBaseline(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  ByteVector out(kChunkSize);
  for (auto _ : state) {
    for (ByteVector& chunk : fixture.Chunks) {
      auto size = static_cast<unsigned int>(out.size());
      if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                     reinterpret_cast<char*>(chunk.data()),
                                     static_cast<unsigned int>(chunk.size()), 0, 0) != BZ_OK) {
        state.SkipWithError("decompression failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.DataSize));
}

void BM_FastDecoder(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  ByteVector out(kChunkSize);
  for (auto _ : state) {
    for (ByteVector& chunk : fixture.Chunks) {
      if (!codec::DecodeBzip2Stream(chunk, out)) {
        state.SkipWithError("the fast decoder declined a record");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.DataSize));
}

// Real time: the parallel read spends CPU time on threads besides the caller.
BENCHMARK(BM_ReadStoredFileParallel)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ReadStoredFileSequential)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Bzip2DecompressBaseline)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FastDecoder)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Stored file: %.1f MB of this machine's programs and libraries, %zu chunks, %u cores\n",
      TheFixture().DataSize / 1e6, TheFixture().Chunks.size(), std::thread::hardware_concurrency());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& rates = reporter.BytesPerSecond;
  if (!rates.contains("BM_ReadStoredFileParallel") ||
      !rates.contains("BM_ReadStoredFileSequential") ||
      !rates.contains("BM_Bzip2DecompressBaseline") || !rates.contains("BM_FastDecoder")) {
    return 0;
  }
  const double parallel = rates.at("BM_ReadStoredFileParallel");
  const double sequential = rates.at("BM_ReadStoredFileSequential");
  const double base = rates.at("BM_Bzip2DecompressBaseline");
  const double fast = rates.at("BM_FastDecoder");
  const double cores = std::min(2u, std::max(1u, std::thread::hardware_concurrency()));
  std::printf("ReadStoredFile, parallel:   %8.1f MB/s\n", parallel / 1e6);
  std::printf("ReadStoredFile, sequential: %8.1f MB/s\n", sequential / 1e6);
  std::printf("bzip2 baseline (1 thread):  %8.1f MB/s\n", base / 1e6);
  std::printf("own decoder (1 thread):     %8.1f MB/s\n", fast / 1e6);
  std::printf("ratio own decoder/baseline: %8.3f (goal >= 1.7: %s)\n", fast / base,
              fast / base >= 1.7 ? "met" : "not met");
  std::printf("ratio parallel/baseline:    %8.3f (goal >= 3.2 on 2 cores: %s)\n", parallel / base,
              parallel / base >= 3.2 ? "met" : "not met");
  std::printf("  share of the %.0f-core limit of the own decoder: %5.1f%%\n", cores,
              100.0 * parallel / fast / cores);
  std::printf("ratio sequential/baseline:  %8.3f (goal >= 0.9: %s)\n", sequential / base,
              sequential / base >= 0.9 ? "met" : "not met");
  return 0;
}
