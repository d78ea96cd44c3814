// Strong 128-bit content hashes (XXH3-128) of what a bootstrap extracts: the
// compressed records of a stored file, the bytes it wrote, and the file found
// in the home folder. Plain values; every function is safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ContentHash {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
  bool operator==(const ContentHash&) const = default;
};

ContentHash HashBytes(std::span<const std::uint8_t> bytes);
// The records in order, each with its length, so that no other cut of the
// same bytes into records hashes the same.
ContentHash HashRecords(std::span<const std::vector<std::uint8_t>> records);
// The hash of the regular file at path (a symlink is not followed) when it has
// exactly size bytes; nothing when it is missing, of another size or unreadable.
std::optional<ContentHash> HashFileOfSize(std::u16string_view path, std::uint64_t size);

// 32 lower-case hexadecimal digits, High first; ParseHash takes exactly that.
std::string HashText(const ContentHash& hash);
std::optional<ContentHash> ParseHash(std::string_view text);
