// Helpers shared by the fuzz targets: reading texts and numbers off the
// fuzzer's input, and one scratch folder per fuzzing process (below TMPDIR,
// which scripts/fuzz.sh points into the build folder and clears after each run).
// Fuzz code only; single-threaded like libFuzzer's loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

// Takes values off the input from the front; past the end everything is empty.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

  std::uint8_t TakeByte() { return Offset < Size ? Data[Offset++] : 0; }

  std::uint32_t TakeUInt32() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= std::uint32_t{TakeByte()} << shift;
    return value;
  }

  // A text of up to 255 UTF-16 units taken as raw little-endian units, so that
  // lone surrogates and control characters occur.
  std::u16string TakeText16() {
    const std::size_t length = TakeByte();
    std::u16string text;
    for (std::size_t i = 0; i < length && Offset + 1 < Size; ++i, Offset += 2) {
      text.push_back(static_cast<char16_t>(Data[Offset] | (Data[Offset + 1] << 8)));
    }
    return text;
  }

  // Everything not taken yet.
  std::string_view Rest() {
    const std::string_view rest(reinterpret_cast<const char*>(Data) + Offset, Size - Offset);
    Offset = Size;
    return rest;
  }

  bool Empty() const { return Offset >= Size; }

 private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Offset = 0;
};

// A private folder for this process's files, ending in "/".
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vyr-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "";
  }();
  return folder;
}
