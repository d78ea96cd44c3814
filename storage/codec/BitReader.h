// Reading a byte buffer as a stream of bits, most significant bit of each byte
// first, as bzip2 writes them. Holds up to 64 bits ahead in one register; past
// the end of the buffer it reads zero bits and remembers that it did, so a
// caller never reads outside the buffer and learns afterwards whether it used
// bits that are not there. A reader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace codec {

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes)
      : Next(bytes.data()), End(bytes.data() + bytes.size()) {}

  // Fills the register to at least 56 bits.
  void Refill() {
    if (End - Next >= 8) {
      // Whole bytes that fit go in; the byte that would not fit whole is
      // loaded again next time, with the same bits in the same place.
      Bits |= LoadBigEndian64(Next) >> Count;
      Next += (63 - Count) >> 3;
      Count |= 56;
      return;
    }
    while (Count <= 56) {
      std::uint64_t byte = 0;
      if (Next < End) {
        byte = *Next++;
      } else {
        ++ZeroBytes;
      }
      Bits |= byte << (56 - Count);
      Count += 8;
    }
  }

  // The next n bits (1 <= n <= 32) as a number. REQUIRES: n <= Available().
  std::uint32_t Peek(unsigned n) const { return static_cast<std::uint32_t>(Bits >> (64 - n)); }
  void Skip(unsigned n) {
    Bits <<= n;
    Count -= n;
  }
  unsigned Available() const { return Count; }

  // Refills when needed, then takes n bits (1 <= n <= 32).
  std::uint32_t Read(unsigned n) {
    if (Count < n) Refill();
    const std::uint32_t value = Peek(n);
    Skip(n);
    return value;
  }
  bool ReadBit() { return Read(1) != 0; }

  // True once a bit beyond the end of the buffer has been taken.
  bool Overran() const { return std::size_t{ZeroBytes} * 8 > Count; }

 private:
  static std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | p[i];
    return value;
  }

  const std::uint8_t* Next;
  const std::uint8_t* End;
  std::uint64_t Bits = 0;  // the register; its top Count bits are the next bits
  unsigned Count = 0;
  std::uint32_t ZeroBytes = 0;  // zero bytes read past the end
};

}  // namespace codec
