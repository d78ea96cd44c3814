/*
 * The reading thread adds records; workers take them in order, within a window of unwritten
 * chunks, and decode outside the lock; whichever finishes a chunk writes the decoded front of the
 * queue to the stream, one writer at a time. Finish closes the intake, decodes alongside and
 * joins.
 */
#include "ParallelChunkDecoder.h"

#include <algorithm>
#include <system_error>

#include "Bdbclass.h"
#include "MemoryStream.h"
#include "RecordKey.h"

namespace {

// About 2 MB of decoded blocks, and at least 16 chunks for every core.
constexpr std::size_t kWindowChunks = 64;
constexpr std::size_t kLeastWindowChunksPerCore = 16;

std::size_t Cores() {
  // hardware_concurrency may report 0; at least one core is assumed.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t DecodingWindow() {
  // With 8 cores this is max(64, 128) = 128 chunks; with 2 cores, 64.
  return std::max(kWindowChunks, kLeastWindowChunksPerCore * Cores());
}

ParallelChunkDecoder::ParallelChunkDecoder(platform::MemoryStream& stream, DecodedBytes onDecoded)
    : Stream(stream), OnDecoded(std::move(onDecoded)) {
  Stream.SetPosition(0);
}

ParallelChunkDecoder::~ParallelChunkDecoder() {
  {
    const std::lock_guard<std::mutex> guard(Lock);
    if (Closed && Workers.empty()) return;
    // Given up before it finished: workers end after their chunk.
    Closed = true;
    Ended = true;
  }
  Changed.notify_all();
  Workers.clear();
}

ParallelChunkDecoder::Chunk& ParallelChunkDecoder::At(std::size_t chunk) {
  return Chunks[chunk - Written];
}

void ParallelChunkDecoder::Add(std::span<const std::uint8_t> record) {
  {
    const std::lock_guard<std::mutex> guard(Lock);
    Chunks.emplace_back().Record = record;
    ++Added;
  }
  Changed.notify_one();
  // A worker for each record handed over, up to one per core.
  if (Workers.size() < std::min(Added, Cores())) {
    try {
      Workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the others, and Finish's caller, decode.
    }
  }
}

StoredDecoding ParallelChunkDecoder::Finish() {
  {
    const std::lock_guard<std::mutex> guard(Lock);
    Closed = true;
  }
  Changed.notify_all();
  Work();
  Workers.clear();  // joined: every chunk they took is decoded and written
  return Outcome;
}

void ParallelChunkDecoder::Work() {
  const std::size_t window = DecodingWindow();
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Changed.wait(guard, [&] {
      // Wakes to stop, to leave when closed with nothing left to take, or to take a record less
      // than window chunks past the first unwritten one.
      return Ended || (Closed && Next >= Added) || (Next < Added && Next < Written + window);
    });
    if (Ended || Next >= Added) return;
    Chunk& chunk = At(Next++);
    std::unique_ptr<std::uint8_t[]> block;
    if (!FreeBlocks.empty()) {
      block = std::move(FreeBlocks.back());
      FreeBlocks.pop_back();
    }
    // The chunk reference stays valid unlocked: growth at the deque's back keeps references, and
    // this chunk is not popped before it is marked Decoded.
    guard.unlock();
    if (!block) block = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    std::uint32_t size = kChunkSize;
    const std::int32_t status =
        DecompressChunk(chunk.Record, std::span<std::uint8_t>(block.get(), kChunkSize), size);
    guard.lock();
    chunk.Block = std::move(block);
    chunk.Status = status;
    chunk.Size = status == 0 ? size : 0;
    chunk.Decoded = true;
    WriteInOrder(guard);
  }
}

void ParallelChunkDecoder::WriteInOrder(std::unique_lock<std::mutex>& guard) {
  // Only the thread that set Writing touches the stream, so the lock can be dropped while writing.
  if (Writing) return;  // the writer will find this chunk too
  Writing = true;
  while (!Ended && Written < Added && Chunks.front().Decoded) {
    Chunk& chunk = Chunks.front();
    guard.unlock();
    if (chunk.Status == 0) {
      const std::span<const std::uint8_t> bytes(chunk.Block.get(), chunk.Size);
      Stream.Write(bytes.data(), bytes.size());
      if (OnDecoded) OnDecoded(bytes);
    }
    guard.lock();
    // A short chunk's bytes went in above and then end the file; a failing chunk's bytes never do.
    if (chunk.Status != 0) {
      Outcome.Failure = chunk.Status;
      Ended = true;
    } else if (chunk.Size < kChunkSize) {
      Outcome.ShortChunk = true;
      Ended = true;
    }
    FreeBlocks.push_back(std::move(chunk.Block));
    Chunks.pop_front();
    ++Written;
    Changed.notify_all();
  }
  Writing = false;
}
