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

struct DescriptorRecord {
  std::array<std::uint8_t, kDescriptorRecordSize> Bytes{};

  // The database group number; the bootstraps take programs only from group 1.
  std::int32_t Group() const;
  void SetGroup(std::int32_t group);
};
