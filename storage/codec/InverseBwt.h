// The inverse Burrows-Wheeler transform of one bzip2 block, walked from both
// ends at once: the text forwards from the start and backwards from the end,
// two independent chains of look-ups that the processor overlaps, meeting in
// the middle. The caller owns every buffer; one call per block, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace codec {

// Restores the block's text from its last column and the row of the original
// text (origPtr), following the forward permutation from origPtr for as many
// steps as the block has bytes. counts[b]: occurrences of byte b in
// lastColumn. links: scratch of at least 2 × lastColumn.size() entries.
// REQUIRES: origPtr < lastColumn.size() < 2^24; text.size() == lastColumn.size().
// False when the two walks do not meet where a single walk would be, which a
// damaged block can cause; text is then unspecified.
bool InvertBwt(std::span<const std::uint8_t> lastColumn, std::uint32_t origPtr,
               const std::array<std::uint32_t, 256>& counts, std::span<std::uint32_t> links,
               std::span<std::uint8_t> text);

}  // namespace codec
