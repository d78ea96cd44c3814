// Decoding the compressed chunks of one stored file on every core, each chunk
// into its known place (chunk n at n × 32000 bytes of the output). The caller
// owns the records and the output and gets the result when every worker has
// finished; workers touch nothing but their own chunks' records and slices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct ChunkDecodeResult {
  std::int32_t Status = 0;  // bzip2 status, 0 when the chunk decoded
  std::uint32_t Size = 0;   // decompressed bytes, at most 32000
};

// Told of the decoded chunks in chunk order, from the first on, each once it
// and every chunk before it have decoded, while later ones still decode; on a
// decoding thread, never on two at once. Returns false to be told no more.
using InOrderChunks = std::function<bool(std::size_t chunk, const ChunkDecodeResult& result)>;

// Decodes records[n] into out[n × 32000, (n + 1) × 32000) with a capacity of
// 32000, as the handle's Decompress would, telling inOrder (if given) of each
// chunk in order. REQUIRES: out holds at least records.size() × 32000 bytes.
// Returns one result per record, in order.
std::vector<ChunkDecodeResult> DecodeChunksInParallel(
    std::span<const std::vector<std::uint8_t>> records, std::span<std::uint8_t> out,
    const InOrderChunks& inOrder = {});

// How many chunks to hand DecodeChunksInParallel at a time: enough to keep
// every core busy to the end of a batch, few enough (some MB) that a file that
// ends early costs little memory beyond its end.
std::size_t DecodingBatchSize();
