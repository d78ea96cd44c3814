/*
 * Takes one block of executable-like data sized for the loader and all libraries and cuts it into
 * consecutive, non-overlapping files; TotalBytes sums their sizes.
 */
#include "StoredPrograms.h"

#include <algorithm>
#include <string>

#include "ExecutableData.h"
#include "Text.h"

std::vector<FileToStore> LoaderAndLibraries(std::size_t programSize, int libraryCount,
                                            std::size_t librarySize) {
  std::size_t size = programSize;
  // For 8 libraries of 0.25 MB: (1+…+8) × 0.25 = 9 MB beyond the program.
  for (int i = 1; i <= libraryCount; ++i) size += i * librarySize;
  const ByteVector data = CollectExecutableData(size);
  std::vector<FileToStore> files;
  std::size_t offset = 0;
  const auto take = [&](std::u16string name, std::size_t bytes) {
    // The data may come out shorter; later files are then cut short or left empty.
    bytes = std::min(bytes, data.size() - offset);
    files.push_back(
        {std::move(name), ByteVector(data.begin() + offset, data.begin() + offset + bytes)});
    offset += bytes;
  };
  take(u"Lumb.Loader.exe", programSize);
  for (int i = 1; i <= libraryCount; ++i) {
    take(u"lib" + platform::FromUtf8(std::to_string(i)) + u".dll", i * librarySize);
  }
  return files;
}

std::size_t TotalBytes(std::span<const FileToStore> files) {
  std::size_t total = 0;
  for (const FileToStore& file : files) total += file.Bytes.size();
  return total;
}
