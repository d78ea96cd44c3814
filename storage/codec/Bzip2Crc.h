// The CRC of bzip2 blocks: CRC-32 with polynomial 0x04C11DB7, most significant
// bit first, initial value and final XOR all ones. Computed eight bytes at a
// time from eight tables (slicing by 8). Pure function; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace codec {

// The CRC of bytes as bzip2 records it for a block's decoded content.
std::uint32_t Bzip2Crc(std::span<const std::uint8_t> bytes);

}  // namespace codec
