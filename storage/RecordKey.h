// RecordKey: the 80-byte key of the records of a document file, and its
// explicit little-endian encoding, byte by byte (layout in doc/formats.md).
// A plain value type; encoding never casts a struct over the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kRecordKeySize = 80;
inline constexpr std::size_t kRecordTagUnits = 4;
inline constexpr std::size_t kRecordNameUnits = 32;
// The longest stored file name: the Name field keeps one unit for its NUL.
inline constexpr std::size_t kMaxStoredNameLength = kRecordNameUnits - 1;
// Id, Tag and Name: the leading bytes that every chunk of one stored file shares.
inline constexpr std::size_t kRecordKeyNamePrefixSize = 76;
// Size of a stored file's chunk, and the largest content of any record.
inline constexpr std::size_t kChunkSize = 32000;

inline constexpr std::u16string_view kStoredFileTag = u"FLE";
inline constexpr std::u16string_view kDescriptorTag = u"LIC";

struct RecordKey {
  using Bytes = std::array<std::uint8_t, kRecordKeySize>;

  std::int32_t Id = 0;                            // owner of the record
  std::array<char16_t, kRecordTagUnits> Tag{};    // three capitals and a NUL
  std::array<char16_t, kRecordNameUnits> Name{};  // lower case, NUL-terminated, zero-filled
  std::uint32_t Chunk = 0;                        // chunk number, from 0

  void EncodeTo(std::span<std::uint8_t, kRecordKeySize> bytes) const;
  Bytes Encode() const;
  static RecordKey Decode(std::span<const std::uint8_t, kRecordKeySize> bytes);

  // Zeroes Tag, then copies in at most three units of tag.
  void SetTag(std::u16string_view tag);
  // Tag up to its NUL.
  std::u16string_view TagText() const;
  // Zeroes Name, then copies name in. False, with Name all zero, when name is
  // longer than kMaxStoredNameLength (it is never cut: a cut name could find
  // another stored file).
  bool SetName(std::u16string_view name);
  // Name up to its NUL; all 32 units when a damaged key holds no NUL.
  std::u16string_view NameText() const;
};

// The key of chunk `chunk` of the stored file `name` of owner id: Tag "FLE"
// and the name lowered (A to Z only). Nothing when the name is too long.
std::optional<RecordKey> MakeStoredFileKey(std::int32_t id, std::u16string_view name,
                                           std::uint32_t chunk);

// The key of the descriptor record: Id 0, Tag "LIC", no name, chunk 1 or 0.
RecordKey MakeDescriptorKey(std::uint32_t chunk);
