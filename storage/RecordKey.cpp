/*
 * Converts RecordKey values to and from their fixed 80-byte form, and fills their text fields.
 * Each field is written little-endian at a fixed offset: Id at 0, Tag at 4, Name at 12 and Chunk
 * at 76. SetTag and SetName zero their array before copying, so unused units stay zero and equal
 * keys give equal bytes.
 */
#include "RecordKey.h"

#include <algorithm>

#include "Text.h"

namespace {

// Tag follows the 4-byte Id. Its 4 units of 2 bytes end at 12, and Name's 32 units take 64 bytes,
// ending at 76.
constexpr std::size_t kTagOffset = 4;
constexpr std::size_t kNameOffset = 12;
constexpr std::size_t kChunkOffset = 76;

// Lowest byte first: 0x0D0C0B0A is written as 0A 0B 0C 0D.
void PutUint32(std::uint8_t* p, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetUint32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void PutUnits(std::uint8_t* p, std::span<const char16_t> units) {
  for (const char16_t unit : units) {
    *p++ = static_cast<std::uint8_t>(unit & 0xFF);
    *p++ = static_cast<std::uint8_t>(unit >> 8);
  }
}

void GetUnits(const std::uint8_t* p, std::span<char16_t> units) {
  for (char16_t& unit : units) {
    unit = static_cast<char16_t>(p[0] | p[1] << 8);
    p += 2;
  }
}

// The length runs to the first NUL, or is N when there is none.
template <std::size_t N>
std::u16string_view UpToNul(const std::array<char16_t, N>& units) {
  const auto end = std::find(units.begin(), units.end(), u'\0');
  return {units.data(), static_cast<std::size_t>(end - units.begin())};
}

}  // namespace

// Together the fields fill all 80 bytes (4+8+64+4), so no old byte of the caller's buffer remains.
void RecordKey::EncodeTo(std::span<std::uint8_t, kRecordKeySize> bytes) const {
  PutUint32(bytes.data(), static_cast<std::uint32_t>(Id));
  PutUnits(bytes.data() + kTagOffset, Tag);
  PutUnits(bytes.data() + kNameOffset, Name);
  PutUint32(bytes.data() + kChunkOffset, Chunk);
}

RecordKey::Bytes RecordKey::Encode() const {
  Bytes bytes{};
  EncodeTo(bytes);
  return bytes;
}

// The cast restores a signed Id: FF FF FF FF decodes to -1.
RecordKey RecordKey::Decode(std::span<const std::uint8_t, kRecordKeySize> bytes) {
  RecordKey key;
  key.Id = static_cast<std::int32_t>(GetUint32(bytes.data()));
  GetUnits(bytes.data() + kTagOffset, key.Tag);
  GetUnits(bytes.data() + kNameOffset, key.Name);
  key.Chunk = GetUint32(bytes.data() + kChunkOffset);
  return key;
}

// Copying at most three units keeps the fourth unit NUL; a longer tag is cut.
void RecordKey::SetTag(std::u16string_view tag) {
  Tag.fill(u'\0');
  std::copy_n(tag.begin(), std::min(tag.size(), kRecordTagUnits - 1), Tag.begin());
}

std::u16string_view RecordKey::TagText() const {
  return UpToNul(Tag);
}

// Zeroing before the length check leaves a refused name as an empty Name, not an older one.
bool RecordKey::SetName(std::u16string_view name) {
  Name.fill(u'\0');
  if (name.size() > kMaxStoredNameLength) return false;
  std::copy(name.begin(), name.end(), Name.begin());
  return true;
}

std::u16string_view RecordKey::NameText() const {
  return UpToNul(Name);
}

std::optional<RecordKey> MakeStoredFileKey(std::int32_t id, std::u16string_view name,
                                           std::uint32_t chunk) {
  RecordKey key;
  key.Id = id;
  key.SetTag(kStoredFileTag);
  // After lowering, "PROG.EXE" and "prog.exe" give one key.
  if (!key.SetName(platform::ToLowerAscii(name))) return std::nullopt;
  key.Chunk = chunk;
  return key;
}

RecordKey MakeDescriptorKey(std::uint32_t chunk) {
  RecordKey key;
  key.SetTag(kDescriptorTag);
  key.Chunk = chunk;
  return key;
}
