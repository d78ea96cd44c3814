#include "ParallelChunkDecoder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "Bdbclass.h"
#include "RecordKey.h"

namespace {

// About 8 MB of output per batch, and at least 16 chunks for every core.
constexpr std::size_t kBatchChunks = 256;
constexpr std::size_t kLeastBatchChunksPerCore = 16;

std::size_t Cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t DecodingBatchSize() {
  return std::max(kBatchChunks, kLeastBatchChunksPerCore * Cores());
}

std::vector<ChunkDecodeResult> DecodeChunksInParallel(
    std::span<const std::vector<std::uint8_t>> records, std::span<std::uint8_t> out,
    const InOrderChunks& inOrder) {
  std::vector<ChunkDecodeResult> results(records.size());
  std::vector<std::atomic<bool>> decoded(records.size());
  std::atomic<std::size_t> next{0};
  // The chunks inOrder was told of: a worker that finds the lock free tells it
  // of those decoded since, the others decode on; the rest once all are done.
  std::mutex inOrderLock;
  std::size_t told = 0;
  bool wanted = static_cast<bool>(inOrder);
  const auto tell = [&] {
    while (wanted && told < records.size() && decoded[told].load(std::memory_order_acquire)) {
      wanted = inOrder(told, results[told]);
      ++told;
    }
  };
  // Each worker takes the next undecoded chunk until none is left; chunks are
  // taken in order, so a failure early in the file is met early.
  const auto work = [&] {
    for (std::size_t chunk = next++; chunk < records.size(); chunk = next++) {
      std::uint32_t size = kChunkSize;
      results[chunk].Status =
          DecompressChunk(records[chunk], out.subspan(chunk * kChunkSize, kChunkSize), size);
      if (results[chunk].Status == 0) results[chunk].Size = size;
      decoded[chunk].store(true, std::memory_order_release);
      if (!inOrder) continue;
      const std::unique_lock lock(inOrderLock, std::try_to_lock);
      if (lock.owns_lock()) tell();
    }
  };
  const std::size_t helpers = std::min(Cores(), records.size()) - (records.empty() ? 0 : 1);
  {
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the calling thread decodes the rest
      }
    }
    work();
  }  // the workers are joined here
  tell();
  return results;
}
