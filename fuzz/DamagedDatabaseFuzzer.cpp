// A damaged installed database: a real set of the three files, written once by
// the writing side, changed by the input and opened read-only as the
// bootstraps open it: descriptor, list of stored files, each read in parallel
// and in sequence. Nothing may crash, hang or run out of memory. (The two
// readings may disagree: a damaged page can make the library return another
// record's data for a key, which no check before the open can see.)
//
// The input is a list of 8-byte changes: operation, file (0 .dbo, 1 .dbt,
// 2 .dbi), a 32-bit little-endian offset (taken modulo the file's size) and
// a 16-bit value. Operations: 0 sets a byte, 1 sets 16 bits, 2 sets 32 bits
// (the value repeated), 3 cuts the file at the offset.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Dbclass.h"
#include "Docfile.h"
#include "FuzzSupport.h"
#include "MemoryStream.h"
#include "StorageWriter.h"
#include "Text.h"

namespace {

constexpr std::array<std::u16string_view, 3> kExtensions = {u".dbo", u".dbt", u".dbi"};
using DatabaseFiles = std::array<std::vector<std::uint8_t>, 3>;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>((seed >> 16) % 7 + 'a');
  }
  return bytes;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The good set: a group-1 database holding an empty file, a one-chunk file
// and a file of three chunks.
DatabaseFiles WriteGoodDatabase() {
  const std::filesystem::path folder = ScratchFolder() / "good";
  std::filesystem::create_directories(folder);
  const std::u16string folderText = platform::FromPath(folder / "");
  std::u16string errorText;
  if (CreateInstalledDatabase(folderText, u"base", 1, errorText) != 0) std::abort();
  {
    TDocFile doc(folderText + u"base.dbo", 0);
    if (StoreFile(doc, u"empty.txt", {}) != 0 ||
        StoreFile(doc, u"one.exe", Pattern(1000, 1)) != 0 ||
        StoreFile(doc, u"three.dll", Pattern(70000, 2)) != 0) {
      std::abort();
    }
  }
  DatabaseFiles files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i] = ReadAll(folder / platform::ToPath(u"base" + std::u16string(kExtensions[i])));
  }
  return files;
}

void ApplyChange(FuzzInput& input, DatabaseFiles& files) {
  const std::uint8_t operation = input.TakeByte() % 4;
  std::vector<std::uint8_t>& file = files[input.TakeByte() % files.size()];
  const std::uint32_t offset = input.TakeUInt32();
  const std::uint16_t value = static_cast<std::uint16_t>(input.TakeByte() | input.TakeByte() << 8);
  if (file.empty()) return;
  const std::size_t at = offset % file.size();
  const std::size_t width = operation == 0 ? 1 : operation == 1 ? 2 : operation == 2 ? 4 : 0;
  if (operation == 3) {
    file.resize(at);
    return;
  }
  for (std::size_t i = 0; i < width && at + i < file.size(); ++i) {
    file[at + i] = static_cast<std::uint8_t>(value >> (8 * (i % 2)));
  }
}

void WriteFiles(const DatabaseFiles& files, const std::filesystem::path& folder) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ofstream(folder / platform::ToPath(u"damaged" + std::u16string(kExtensions[i])),
                  std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(files[i].data()),
               static_cast<std::streamsize>(files[i].size()));
  }
}

void ReadEveryStoredFile(TDbClass& database) {
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  for (const std::u16string& name : names) {
    for (const ChunkDecoding decoding : {ChunkDecoding::Parallel, ChunkDecoding::Sequential}) {
      platform::MemoryStream stream;
      database.ReadFile(stream, name, 0, decoding);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DatabaseFiles good = WriteGoodDatabase();
  DatabaseFiles files = good;
  FuzzInput input(data, size);
  while (!input.Empty()) ApplyChange(input, files);

  const std::filesystem::path folder = ScratchFolder() / "damaged";
  std::filesystem::create_directories(folder);
  WriteFiles(files, folder);
  TDbClass database(platform::FromPath(folder / ""), u"damaged", false);
  if (database.GetStatus() != 0) return 0;
  database.GetDescriptor();
  ReadEveryStoredFile(database);
  return 0;
}
