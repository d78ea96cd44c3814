/*
 * Reads and writes the group number as a little-endian 32-bit value at its offset in the raw
 * record bytes, whatever the host's byte order.
 */
#include "DescriptorRecord.h"

std::int32_t DescriptorRecord::Group() const {
  const std::uint8_t* p = Bytes.data() + kDescriptorGroupOffset;
  const std::uint32_t value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                              std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(value);
}

void DescriptorRecord::SetGroup(std::int32_t group) {
  const auto value = static_cast<std::uint32_t>(group);
  for (std::size_t i = 0; i < 4; ++i) {
    Bytes[kDescriptorGroupOffset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}
