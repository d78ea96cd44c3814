/*
 * Builds the tables for a canonical prefix code from per-symbol code lengths, and decodes the
 * codes too long for the look-up table. Build first rejects lengths that do not cover every
 * pattern exactly once. It then gives each length's codes out consecutively and fills Sorted in
 * (length, symbol) order. Each short code is written into every Lookup slot its prefix covers.
 * DecodeLong finds longer codes through Limit, Offset and Sorted, so Build must succeed before any
 * decoding.
 */
#include "HuffmanTable.h"

namespace codec {

bool HuffmanTable::Build(std::span<const std::uint8_t> lengths) {
  if (lengths.size() < 2 || lengths.size() > kMaxSymbols) return false;
  std::array<std::uint32_t, kMaxCodeLength + 1> count{};
  for (const std::uint8_t length : lengths) {
    if (length < 1 || length > kMaxCodeLength) return false;
    ++count[length];
  }
  // Complete: the codes cover every bit pattern exactly once.
  std::uint32_t coverage = 0;
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
    // A code of length L covers 2^(20-L) of the 2^20 twenty-bit patterns; for example, lengths
    // {1,2,2} give 2^19 + 2^18 + 2^18 = 2^20, a complete code.
    coverage += count[length] << (kMaxCodeLength - length);
  }
  if (coverage != 1u << kMaxCodeLength) return false;

  std::array<std::uint32_t, kMaxCodeLength + 1> firstCode{};
  std::array<std::uint32_t, kMaxCodeLength + 1> firstIndex{};
  std::uint32_t code = 0;
  std::uint32_t index = 0;
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
    firstCode[length] = code;
    firstIndex[length] = index;
    Limit[length] = code + count[length];
    // This may wrap in unsigned arithmetic; in DecodeLong, Offset + code wraps back to the right
    // rank.
    Offset[length] = index - code;
    // The first code of the next length is one past this length's last, shifted left. With lengths
    // {1,2,2}, length 1 gets code 0 and code becomes 1 << 1 = 2, so the length-2 codes are 2 and
    // 3.
    code = (code + count[length]) << 1;
    index += count[length];
  }

  Lookup.fill(0);
  std::array<std::uint32_t, kMaxCodeLength + 1> nextIndex = firstIndex;
  for (std::uint32_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    const std::uint32_t rank = nextIndex[length]++;
    Sorted[rank] = static_cast<std::uint16_t>(symbol);
    if (length > kLookupBits) continue;
    const std::uint32_t symbolCode = firstCode[length] + (rank - firstIndex[length]);
    // A length-L code fills the 2^(10-L) consecutive slots whose first L bits are the code; for
    // example, a length-9 code 5 fills slots 10 and 11.
    const std::uint32_t first = symbolCode << (kLookupBits - length);
    const std::uint32_t entries = 1u << (kLookupBits - length);
    const auto entry = static_cast<std::uint16_t>(symbol | length << kLengthShift);
    for (std::uint32_t i = 0; i < entries; ++i) Lookup[first + i] = entry;
  }
  return true;
}

std::uint32_t HuffmanTable::DecodeLong(BitReader& reader) const {
  // The code is longer than the look-up: its first kLookupBits bits are above
  // every shorter code, so the search starts one bit further.
  for (unsigned length = kLookupBits + 1;; ++length) {
    const std::uint32_t code = reader.Peek(length);
    // The codes of one length are the consecutive values below Limit, and longer codes start at or
    // above it. The first length whose peeked bits fall below Limit is therefore the code's
    // length, and completeness ends the search by length 20.
    if (code < Limit[length]) {
      reader.Skip(length);
      return Sorted[Offset[length] + code];
    }
  }
}

}  // namespace codec
