// Helpers for the admin tool's tests: a snapshot of a folder tree (to prove
// that nothing was written), reading or writing whole files, and bytes that
// compress like programs. Header-only, used by the tests alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vyrdbtest {

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Bytes that compress somewhat, like programs: runs and noise.
inline std::vector<std::uint8_t> SampleBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] =
        (i / 64) % 3 == 0 ? static_cast<std::uint8_t>(i) : static_cast<std::uint8_t>(random());
  }
  return bytes;
}

// Every entry below root with its kind, bytes and modification time.
inline std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string state;
    if (entry.is_symlink()) {
      state = "link:" + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      state = "folder";
    } else {
      const auto bytes = ReadBytes(entry.path());
      state = "file:" + std::string(bytes.begin(), bytes.end()) + ":" +
              std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    snapshot[entry.path().lexically_relative(root).string()] = state;
  }
  return snapshot;
}

}  // namespace vyrdbtest
