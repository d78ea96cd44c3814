/*
 * Write copies bytes at Position and extends Bytes when needed; SaveToFile saves the whole buffer,
 * whatever Position is, through SaveFileAtomically.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Files.h"

namespace platform {

void MemoryStream::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  // When the position is past the end, resize fills the gap with zero bytes.
  if (Position + size > Bytes.size()) Bytes.resize(Position + size);
  std::memcpy(Bytes.data() + Position, data, size);
  Position += size;
}

void MemoryStream::Clear() {
  Bytes.clear();
  Position = 0;
}

void MemoryStream::SaveToFile(std::u16string_view path) const {
  SaveFileAtomically(path, Bytes);
}

}  // namespace platform
