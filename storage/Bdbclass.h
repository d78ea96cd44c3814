// TBdbClass: the common base of the database file classes (document, ids and
// dictionary files). It adds nothing to TBdbEnvl; this unit also holds the
// handle's three virtual operations (error text, compress, decompress).
#pragma once

#include <cstdint>
#include <span>

#include "Bdbenvl.h"

// Whole-buffer bzip2 decompression as the handle's Decompress runs it, without
// a handle: safe to call on any thread. destLen: capacity in (at most dest's
// size), decompressed size out on success. Returns the bzip2 status.
std::int32_t DecompressChunk(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest,
                             std::uint32_t& destLen);
// The same with libbz2 alone, the reference that DecompressChunk falls back
// to: the same bytes, status and size for every input, at libbz2's speed.
std::int32_t DecompressWithReference(std::span<const std::uint8_t> source,
                                     std::span<std::uint8_t> dest, std::uint32_t& destLen);

class TBdbClass : public TBdbEnvl {
 public:
  using TBdbEnvl::TBdbEnvl;
};
