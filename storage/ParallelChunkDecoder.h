// Decoding the compressed chunks of one stored file on every core, while its
// records may still be arriving: the reading thread hands each record over as
// it is read, worker threads decode them (each chunk into a block of its own),
// and the decoded chunks go into the stream in chunk order, as the
// chunk-by-chunk reading writes them: up to and including the first chunk
// shorter than 32000 bytes, up to the first chunk that does not decode. On a
// file server the decoding thus runs while the rest of the file is fetched.
// Workers touch nothing but the records handed over, their blocks, and (one
// at a time, in order) the stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform {
class MemoryStream;
}

// How decoding a file's records ended, before the handle learns of it.
struct StoredDecoding {
  std::int32_t Failure = 0;  // bzip2 status of the first chunk that did not decode
  bool ShortChunk = false;   // a chunk under 32000 bytes ended the file
};

// Told of decoded bytes piece after piece, in order, while the rest decode.
using DecodedBytes = std::function<void(std::span<const std::uint8_t>)>;

// How many chunks may be decoded beyond the first one not yet in the stream:
// enough to keep every core busy, few enough (some MB) that a file that ends
// early costs little memory beyond its end.
std::size_t DecodingWindow();

// Add, Finish and the destructor belong to the reading thread.
class ParallelChunkDecoder {
 public:
  // Decodes into stream from position 0; onDecoded, if given, is told of
  // exactly the bytes the stream keeps, as they go in, on a decoding thread
  // (never on two at once). Neither is touched by the caller until Finish.
  explicit ParallelChunkDecoder(platform::MemoryStream& stream, DecodedBytes onDecoded = {});
  // Unless Finish ran, gives the decoding up: the workers end after the chunk
  // each decodes, and the stream holds whole chunks from the start.
  ~ParallelChunkDecoder();
  ParallelChunkDecoder(const ParallelChunkDecoder&) = delete;
  ParallelChunkDecoder& operator=(const ParallelChunkDecoder&) = delete;

  // Hands over the next chunk's record. Its bytes must stay in place until
  // Finish returns. Never waits for the decoding.
  void Add(std::span<const std::uint8_t> record);
  // No record follows: decodes on the calling thread too until every record
  // is decoded or the file ended, and returns how it ended.
  StoredDecoding Finish();

 private:
  struct Chunk {
    std::span<const std::uint8_t> Record;
    std::unique_ptr<std::uint8_t[]> Block;  // 32000 bytes, once decoded
    std::int32_t Status = 0;                // bzip2 status
    std::uint32_t Size = 0;                 // decoded bytes
    bool Decoded = false;
  };

  // A worker: decodes the next record it may take until none is left or the
  // file ended.
  void Work();
  // Puts decoded chunks into the stream in order while the next one is
  // decoded and no one else does; REQUIRES: Lock held (released meanwhile).
  void WriteInOrder(std::unique_lock<std::mutex>& guard);
  Chunk& At(std::size_t chunk);

  platform::MemoryStream& Stream;
  DecodedBytes OnDecoded;

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Chunk> Chunks;  // from chunk Written on
  std::size_t Added = 0;     // records handed over
  std::size_t Next = 0;      // the next record a worker takes
  std::size_t Written = 0;   // chunks the stream holds (or passed over)
  bool Writing = false;      // a worker puts chunks into the stream
  bool Closed = false;       // no record follows
  bool Ended = false;        // the file ended: nothing more is decoded
  StoredDecoding Outcome;
  std::vector<std::unique_ptr<std::uint8_t[]>> FreeBlocks;
  std::vector<std::jthread> Workers;
};
