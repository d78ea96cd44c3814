/*
 * Gathers benchmark input that compresses like programs. On Windows it is the whole file that
 * VYR_BENCH_DATA names; elsewhere it is the ELF files of at least 64 KiB below /usr/bin and
 * /usr/lib, in sorted path order. Either way it is cut to the requested size, and CompressChunk
 * bzip2-compresses one buffer in one call.
 */
#include "ExecutableData.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

ByteVector ReadAll(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file: the script writes no more than the benchmarks take.
ByteVector CollectData(std::size_t) {
  const char* file = std::getenv("VYR_BENCH_DATA");
  return file ? ReadAll(file) : ByteVector();
}

#else

bool IsElf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

// The ELF files of at least 64 KiB, up to size bytes and one file more.
ByteVector CollectData(std::size_t size) {
  std::vector<fs::path> candidates;
  for (const char* folder : {"/usr/bin", "/usr/lib"}) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      // The error_code overloads skip entries that cannot be read instead of throwing.
      if (it->is_regular_file(error) && !it->is_symlink(error) && it->file_size(error) >= 65536) {
        candidates.push_back(it->path());
      }
    }
  }
  // Sorting makes the concatenation the same from run to run.
  std::sort(candidates.begin(), candidates.end());
  ByteVector data;
  for (const fs::path& path : candidates) {
    // The size is checked before a file is added, so the last file may overshoot;
    // CollectExecutableData trims it.
    if (data.size() >= size) break;
    if (!IsElf(path)) continue;
    std::ifstream in(path, std::ios::binary);
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return data;
}

#endif

}  // namespace

ByteVector CollectExecutableData(std::size_t size) {
  ByteVector data = CollectData(size);
  data.resize(std::min(data.size(), size));
  return data;
}

ByteVector CompressChunk(std::span<const std::uint8_t> content) {
  // Room for bzip2's largest output, 1% over the input plus 600 bytes: 1,000,000 bytes of content
  // get 1,010,600.
  ByteVector out(content.size() + content.size() / 100 + 600);
  auto size = static_cast<unsigned int>(out.size());
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                           const_cast<char*>(reinterpret_cast<const char*>(content.data())),
                           static_cast<unsigned int>(content.size()), 9, 0, 30);
  // The call set size to the number of bytes it wrote.
  out.resize(size);
  return out;
}
