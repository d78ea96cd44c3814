// The 32000-byte database descriptor record of a document file (layout in
// doc/formats.md). Held as its raw little-endian bytes; fields are decoded on
// demand, never by casting a struct over the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kDescriptorRecordSize = 32000;
inline constexpr std::size_t kDescriptorGroupOffset = 1064;
// The 182-unit text field that is zeroed as soon as the record has been read.
inline constexpr std::size_t kDescriptorHiddenOffset = 1084;
inline constexpr std::size_t kDescriptorHiddenWidth = 364;

// One field of the record: a UTF-16LE text NUL-terminated within its width,
// or a block of bytes (the 32-bit little-endian numbers and the final block).
struct DescriptorField {
  std::size_t Offset;
  std::size_t Width;
  bool IsText;
};

// The record's fields in file order.
inline constexpr DescriptorField kDescriptorFields[] = {
    {0, 32, true},     {32, 1024, true}, {1056, 8, true},  {1064, 4, false},     {1068, 4, false},
    {1072, 4, false},  {1076, 4, false}, {1080, 4, false}, {1084, 364, true},    {1448, 4, false},
    {1452, 512, true}, {1964, 32, true}, {1996, 4, false}, {2000, 30000, false},
};

struct DescriptorRecord {
  std::array<std::uint8_t, kDescriptorRecordSize> Bytes{};

  // The database group number; the bootstraps take programs only from group 1.
  std::int32_t Group() const;
  void SetGroup(std::int32_t group);
};
