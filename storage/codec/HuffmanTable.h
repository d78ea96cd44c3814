// One of a bzip2 block's Huffman codes, decoded by table look-up: the next
// kLookupBits bits index a table that gives the symbol and its code length at
// once; the rare longer codes are finished from per-length limits. Only
// complete codes are accepted, so every bit pattern decodes to a symbol.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "BitReader.h"

namespace codec {

class HuffmanTable {
 public:
  static constexpr unsigned kMaxCodeLength = 20;
  static constexpr unsigned kMaxSymbols = 258;

  // Builds the canonical code of these code lengths (1..20 each, symbols in
  // order; codes of one length are given out in symbol order, shorter codes
  // first). False when the lengths do not make a complete prefix code.
  bool Build(std::span<const std::uint8_t> lengths);

  // Decodes one symbol. REQUIRES: reader.Available() >= kMaxCodeLength.
  std::uint32_t Decode(BitReader& reader) const {
    const std::uint16_t entry = Lookup[reader.Peek(kLookupBits)];
    const unsigned length = entry >> kLengthShift;
    if (length != 0) {
      reader.Skip(length);
      return entry & kSymbolMask;
    }
    return DecodeLong(reader);
  }

 private:
  static constexpr unsigned kLookupBits = 10;
  static constexpr unsigned kLengthShift = 9;
  static constexpr std::uint16_t kSymbolMask = (1u << kLengthShift) - 1;

  std::uint32_t DecodeLong(BitReader& reader) const;

  // Entry: symbol | length << kLengthShift; length 0 for a longer code.
  std::array<std::uint16_t, 1u << kLookupBits> Lookup{};
  // For each length: one past the last code of that length, and the index in
  // Sorted of the symbol whose code is 0 at that length (may wrap below zero).
  std::array<std::uint32_t, kMaxCodeLength + 1> Limit{};
  std::array<std::uint32_t, kMaxCodeLength + 1> Offset{};
  std::array<std::uint16_t, kMaxSymbols> Sorted{};  // symbols by (length, symbol)
};

}  // namespace codec
