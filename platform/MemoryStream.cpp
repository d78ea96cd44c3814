#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Files.h"

namespace platform {

void MemoryStream::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  if (Position + size > Bytes.size()) Bytes.resize(Position + size);
  std::memcpy(Bytes.data() + Position, data, size);
  Position += size;
}

void MemoryStream::WriteInPlace(std::size_t maxSize,
                                const std::function<std::size_t(std::span<std::uint8_t>)>& fill) {
  if (Position < Bytes.size()) {
    // Bytes after the position that fill does not write must stay as they were.
    std::vector<std::uint8_t> staged(maxSize);
    Write(staged.data(), std::min(fill(staged), maxSize));
    return;
  }
  const std::size_t sizeBefore = Bytes.size();
  Bytes.resize(Position + maxSize);
  const std::size_t written =
      std::min(fill(std::span<std::uint8_t>(Bytes).subspan(Position, maxSize)), maxSize);
  Bytes.resize(written == 0 ? sizeBefore : Position + written);
  Position += written;
}

void MemoryStream::Clear() {
  Bytes.clear();
  Position = 0;
}

void MemoryStream::SaveToFile(std::u16string_view path) const {
  SaveFileAtomically(path, Bytes);
}

}  // namespace platform
