#include "InverseBwt.h"

namespace codec {

bool InvertBwt(std::span<const std::uint8_t> lastColumn, std::uint32_t origPtr,
               const std::array<std::uint32_t, 256>& counts, std::span<std::uint32_t> links,
               std::span<std::uint8_t> text) {
  const auto size = static_cast<std::uint32_t>(lastColumn.size());
  // forward[j]: the row whose last byte follows row j's in the text;
  // backward[i]: the row before row i. Each entry keeps the row in its upper
  // 24 bits and the byte to emit in its lower 8, so one load serves a step.
  std::uint32_t* forward = links.data();
  std::uint32_t* backward = links.data() + size;
  std::array<std::uint32_t, 256> first{};
  std::uint32_t sum = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    first[byte] = sum;
    sum += counts[byte];
  }
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint8_t byte = lastColumn[i];
    const std::uint32_t j = first[byte]++;
    forward[j] = i << 8 | byte;
    backward[i] = j << 8 | byte;
  }

  // Forward from origPtr gives text[0], text[1], ...; backward from origPtr
  // gives text[size - 1], text[size - 2], ... when the rows form one cycle.
  const std::uint32_t ahead = (size + 1) / 2;
  std::uint32_t front = origPtr;
  std::uint32_t back = origPtr;
  std::uint8_t* out = text.data();
  std::uint8_t* outEnd = text.data() + size;
  for (std::uint32_t k = 0; k < size - ahead; ++k) {
    const std::uint32_t f = forward[front];
    const std::uint32_t b = backward[back];
    *out++ = static_cast<std::uint8_t>(f);
    *--outEnd = static_cast<std::uint8_t>(b);
    front = f >> 8;
    back = b >> 8;
  }
  if (ahead > size - ahead) {
    const std::uint32_t f = forward[front];
    *out = static_cast<std::uint8_t>(f);
    front = f >> 8;
  }
  // The forward walk, continued, would step from `front` onto rows the
  // backward walk visited; where the two stand on the same row, the text is
  // exactly what one forward walk of size steps yields.
  return front == back;
}

}  // namespace codec
