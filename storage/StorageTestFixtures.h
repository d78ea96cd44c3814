// Helpers for the storage tests: real database files in a test's temporary
// folder, written by the writing side, and byte patterns that compress like
// data rather than like zeros. Test code only.
#pragma once

#include <db_cxx.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Docfile.h"
#include "MemoryStream.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "Text.h"

// size bytes of a pattern that depends on seed, so that chunks differ.
inline std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>((state >> 16) % 7 + 'a');  // compressible, not trivial
  }
  return bytes;
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the files of a folder into another, existing one, each to a new
// file: std::filesystem::copy into an existing target fails with the Windows
// build's library.
inline void CopyFolderFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }
}

inline std::u16string PathIn(const TempDir& dir, std::u16string_view name) {
  return dir.Folder() + std::u16string(name);
}

// A new, writable document file (created when missing).
inline std::unique_ptr<TDocFile> CreateDocFile(const std::u16string& path) {
  return std::make_unique<TDocFile>(path, DB_CREATE);
}

inline std::vector<std::uint8_t> StreamBytes(const platform::MemoryStream& stream) {
  return {stream.Data().begin(), stream.Data().end()};
}

// The second line of a two-line error text.
inline std::u16string Detail(std::u16string_view errorText) {
  const std::size_t lineFeed = errorText.find(u'\n');
  return lineFeed == std::u16string_view::npos ? std::u16string()
                                               : std::u16string(errorText.substr(lineFeed + 1));
}
