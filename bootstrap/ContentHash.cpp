/*
 * Computes XXH3-128 hashes of byte spans, of length-prefixed sequences of records and of files
 * read in blocks, and turns a hash into 32 hexadecimal digits and back. Streaming hashes go
 * through a state that NewState creates and resets, and the state is freed when its owner goes.
 * Each hash keeps the digest's low and high halves, and the text form puts the high half first.
 */
#include "ContentHash.h"

#include <xxhash.h>

#include <array>
#include <charconv>
#include <memory>

#include "Files.h"

namespace {

// 1 MiB: the buffer the file is read through, reused for each chunk, so memory stays the same for
// any file size.
constexpr std::size_t kFileBlockSize = 1 << 20;

ContentHash FromDigest(XXH128_hash_t digest) {
  return {digest.low64, digest.high64};
}

using HashState = std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>;

HashState NewState() {
  HashState state(XXH3_createState(), &XXH3_freeState);
  // A state that cannot be created is reported as the standard allocation failure.
  if (!state) throw std::bad_alloc();
  XXH3_128bits_reset(state.get());
  return state;
}

std::optional<std::uint64_t> ParseHex64(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ContentHash HashBytes(std::span<const std::uint8_t> bytes) {
  return FromDigest(XXH3_128bits(bytes.data(), bytes.size()));
}

ContentHash HashRecords(std::span<const std::vector<std::uint8_t>> records) {
  HashState state = NewState();
  for (const std::vector<std::uint8_t>& record : records) {
    std::array<std::uint8_t, 8> length{};
    for (std::size_t i = 0; i < length.size(); ++i) {
      // Eight bytes, lowest first: a 2-byte record is preceded by 02 00 00 00 00 00 00 00, so the
      // records "ab","c" and "a","bc" hash differently.
      length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(record.size()) >> (8 * i));
    }
    XXH3_128bits_update(state.get(), length.data(), length.size());
    XXH3_128bits_update(state.get(), record.data(), record.size());
  }
  return FromDigest(XXH3_128bits_digest(state.get()));
}

std::optional<ContentHash> HashFileOfSize(std::u16string_view path, std::uint64_t size) {
  HashState state = NewState();
  std::vector<std::uint8_t> block(kFileBlockSize);
  const bool read = platform::ReadRegularFileOfSize(
      path, size, block, [&state](std::span<const std::uint8_t> bytes) {
        XXH3_128bits_update(state.get(), bytes.data(), bytes.size());
      });
  if (!read) return std::nullopt;
  return FromDigest(XXH3_128bits_digest(state.get()));
}

std::string HashText(const ContentHash& hash) {
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Nibble i of each half goes i places from that half's right end: High 0x1 and Low 0 give
    // fifteen zeros, a 1, then sixteen zeros.
    text[15 - i] = kDigits[(hash.High >> (4 * i)) & 0xF];
    text[31 - i] = kDigits[(hash.Low >> (4 * i)) & 0xF];
  }
  return text;
}

std::optional<ContentHash> ParseHash(std::string_view text) {
  // Upper-case digits are refused here, so a text parses only in the form HashText writes.
  if (text.size() != 32 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> high = ParseHex64(text.substr(0, 16));
  const std::optional<std::uint64_t> low = ParseHex64(text.substr(16));
  if (!high || !low) return std::nullopt;
  return ContentHash{*low, *high};
}
