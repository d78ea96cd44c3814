#include "Addf.h"

#include <algorithm>
#include <cstring>

namespace {

struct FieldLayout {
  std::size_t Offset;
  std::size_t Width;
  bool IsText;
};

// The descriptor record's fields in file order (doc/formats.md).
constexpr FieldLayout kDescriptorFields[] = {
    {0, 32, true},     {32, 1024, true},  {1056, 8, true},    {1064, 4, false},
    {1068, 4, false},  {1072, 4, false},  {1076, 4, false},   {1080, 4, false},
    {1084, 364, true}, {1448, 4, false},  {1452, 512, true},  {1964, 32, true},
    {1996, 4, false},  {2000, 30000, false},
};

// Bytes of a UTF-16LE text field up to and including its NUL, within width.
std::size_t TextFieldLength(const std::uint8_t* field, std::size_t width) {
  for (std::size_t i = 0; i + 1 < width; i += 2) {
    if (field[i] == 0 && field[i + 1] == 0) return i + 2;
  }
  return width;
}

}  // namespace

void ClearDescriptorRecord(DescriptorRecord& record) { record.Bytes.fill(0); }

void CopyDescriptorRecord(const DescriptorRecord& source, DescriptorRecord& target) {
  ClearDescriptorRecord(target);
  for (const FieldLayout& field : kDescriptorFields) {
    const std::uint8_t* from = source.Bytes.data() + field.Offset;
    const std::size_t length = field.IsText ? TextFieldLength(from, field.Width) : field.Width;
    std::memcpy(target.Bytes.data() + field.Offset, from, length);
  }
}
