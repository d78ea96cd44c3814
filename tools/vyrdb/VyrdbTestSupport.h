// Helpers for the admin tool's tests: a snapshot of a folder tree (to prove
// that nothing was written) and reading or writing whole files. Header-only,
// used by the tests alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
