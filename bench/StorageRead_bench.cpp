// Reading a stored file of executable-like data through the storage library,
// against the bare bzip2 decompression of the same chunks from memory on one
// thread. Prints both throughputs in MB/s of output and their ratio; the read
// path should cost at most 10% over pure decompression (ratio >= 0.9).
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <db_cxx.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Docfile.h"
#include "MemoryStream.h"
#include "StorageWriter.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMinimumDataSize = 32u << 20;  // 32 MiB, over 30 MB
constexpr std::u16string_view kStoredName = u"programs.exe";

bool IsElf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

// Concatenated programs and libraries of this machine, in path order, so that
// the data compresses as programs do.
Bytes CollectExecutableData() {
  std::vector<fs::path> candidates;
  for (const char* folder : {"/usr/bin", "/usr/lib"}) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error) && it->file_size(error) >= 65536) {
        candidates.push_back(it->path());
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  Bytes data;
  for (const fs::path& path : candidates) {
    if (data.size() >= kMinimumDataSize) break;
    if (!IsElf(path)) continue;
    std::ifstream in(path, std::ios::binary);
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return data;
}

Bytes Compress(std::span<const std::uint8_t> content) {
  Bytes out(content.size() + content.size() / 100 + 600);
  auto size = static_cast<unsigned int>(out.size());
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                           const_cast<char*>(reinterpret_cast<const char*>(content.data())),
                           static_cast<unsigned int>(content.size()), 9, 0, 30);
  out.resize(size);
  return out;
}

// The stored file, its compressed chunks in memory, and the database holding
// exactly those chunks.
struct Fixture {
  TempDir Dir;
  std::size_t DataSize = 0;
  std::vector<Bytes> Chunks;
  std::unique_ptr<TDocFile> Reader;

  Fixture() {
    const Bytes data = CollectExecutableData();
    DataSize = data.size();
    const std::u16string path = Dir.Folder() + u"bench.dbo";
    {
      TDocFile writer(path, DB_CREATE);
      for (std::size_t offset = 0; offset < data.size(); offset += kChunkSize) {
        const std::size_t size = std::min(kChunkSize, data.size() - offset);
        Chunks.push_back(Compress(std::span(data).subspan(offset, size)));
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

void BM_ReadStoredFile(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  platform::MemoryStream stream;
  for (auto _ : state) {
    stream.Clear();
    if (fixture.Reader->ReadStoredFile(stream, kStoredName, 0) != 0 ||
        stream.Size() != fixture.DataSize) {
      state.SkipWithError("ReadStoredFile failed");
      break;
    }
    benchmark::DoNotOptimize(stream.Data().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.DataSize));
}

void BM_Bzip2DecompressBaseline(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  Bytes out(kChunkSize);
  for (auto _ : state) {
    for (Bytes& chunk : fixture.Chunks) {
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

BENCHMARK(BM_ReadStoredFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Bzip2DecompressBaseline)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Keeps each benchmark's throughput for the summary.
class ThroughputReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) BytesPerSecond[run.run_name.function_name] = it->second.value;
    }
  }
  std::map<std::string, double> BytesPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Stored file: %.1f MB of this machine's programs and libraries, %zu chunks\n",
              TheFixture().DataSize / 1e6, TheFixture().Chunks.size());
  ThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& rates = reporter.BytesPerSecond;
  const auto read = rates.find("BM_ReadStoredFile");
  const auto base = rates.find("BM_Bzip2DecompressBaseline");
  if (read == rates.end() || base == rates.end() || base->second <= 0) return 0;
  std::printf("ReadStoredFile:           %8.1f MB/s\n", read->second / 1e6);
  std::printf("bzip2 baseline (1 thread): %7.1f MB/s\n", base->second / 1e6);
  std::printf("ratio read/baseline:       %7.3f (goal >= 0.9)\n", read->second / base->second);
  return 0;
}
