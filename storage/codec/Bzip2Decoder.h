// A strict, fast decoder of one bzip2 stream into a caller's buffer, for the
// records of the stored files (one stream, blocks of at most 40000 symbols,
// contents of at most 32000 bytes; doc/formats.md). It accepts only streams
// it can prove it decodes exactly: both CRCs checked, canonical complete
// codes, no randomised blocks. Everything else it declines, and the caller
// decodes with the reference library. Any thread; the work spaces of
// the streams decoded at once are kept for the next ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace codec {

// Decodes the first bzip2 stream in source into the start of dest. Returns
// the decoded size; nullopt when the stream is damaged, truncated, decodes to
// more than dest holds, or is of a form this decoder leaves to the reference
// library. Reads nothing outside source and writes nothing outside dest;
// dest's bytes are unspecified after nullopt.
std::optional<std::size_t> DecodeBzip2Stream(std::span<const std::uint8_t> source,
                                             std::span<std::uint8_t> dest);

}  // namespace codec
