// A growable byte buffer with a position: the transfer buffer into which stored
// files are read and from which they are saved. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

class MemoryStream {
 public:
  // Writes at the position, growing the buffer as needed; moves the position.
  void Write(const void* data, std::size_t size);
  void SetPosition(std::size_t position) { Position = position; }
  std::size_t GetPosition() const { return Position; }
  std::size_t Size() const { return Bytes.size(); }
  // Empties the buffer and sets the position to 0.
  void Clear();
  std::span<const std::uint8_t> Data() const { return Bytes; }
  // Saves the whole buffer through SaveFileAtomically; raises its PlatformError.
  void SaveToFile(std::u16string_view path) const;

 private:
  std::vector<std::uint8_t> Bytes;
  std::size_t Position = 0;
};

}  // namespace platform
