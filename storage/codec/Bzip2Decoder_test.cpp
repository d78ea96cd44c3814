// The fast decoder against the reference library, record by record: a real
// corpus (this test's own program, text, zeros, random bytes, the 32000-byte
// edges, long runs, every byte value) compressed as records are, then damaged
// forms of those records. Wherever the fast decoder accepts a stream, the
// reference decodes it to the same bytes with success; every undamaged record
// is accepted; and the handle's decompression (fast path, then the reference
// for what it declines) gives the reference's status and bytes for all.
#include "Bzip2Decoder.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Bdbclass.h"
#include "Environment.h"
#include "Text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kChunk = 32000;

Bytes Compress(const Bytes& content, int level = 9) {
  unsigned int size = static_cast<unsigned int>(content.size() + content.size() / 100 + 600);
  Bytes out(size);
  Bytes input = content.empty() ? Bytes{0} : content;
  const int status = BZ2_bzBuffToBuffCompress(
      reinterpret_cast<char*>(out.data()), &size, reinterpret_cast<char*>(input.data()),
      static_cast<unsigned int>(content.size()), level, 0, 30);
  EXPECT_EQ(BZ_OK, status);
  out.resize(size);
  return out;
}

struct Outcome {
  int Status = 0;
  Bytes Content;
  bool operator==(const Outcome&) const = default;
};

Outcome Reference(const Bytes& record, std::size_t capacity) {
  Bytes out(capacity);
  unsigned int size = static_cast<unsigned int>(capacity);
  Bytes input = record.empty() ? Bytes{0} : record;
  const int status = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                                reinterpret_cast<char*>(input.data()),
                                                static_cast<unsigned int>(record.size()), 0, 0);
  if (status != BZ_OK) return {status, {}};
  out.resize(size);
  return {status, out};
}

// Through the handle's path: the fast decoder, the reference where it declines.
Outcome Handle(const Bytes& record, std::size_t capacity) {
  Bytes out(capacity);
  auto size = static_cast<std::uint32_t>(capacity);
  const int status = DecompressChunk(record, out, size);
  if (status != BZ_OK) return {status, {}};
  out.resize(size);
  return {status, out};
}

// Checks the agreement for one record; returns whether the fast decoder
// accepted it.
bool ExpectAgreement(const Bytes& record, const std::string& what, std::size_t capacity = kChunk) {
  const Outcome reference = Reference(record, capacity);
  Bytes out(capacity);
  const std::optional<std::size_t> fast = codec::DecodeBzip2Stream(record, out);
  if (fast) {
    out.resize(*fast);
    EXPECT_EQ(BZ_OK, reference.Status) << what;
    EXPECT_TRUE(out == reference.Content) << what;
  }
  EXPECT_TRUE(Handle(record, capacity) == reference) << what;
  return fast.has_value();
}

// ---- the corpus

Bytes OwnProgram(std::size_t size) {
  std::ifstream in(platform::ToPath(platform::ExecutablePath()), std::ios::binary);
  Bytes bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

Bytes Text(std::size_t size) {
  static const char* const kWords[] = {
      "the ",     "database ", "of ",     "stored ", "files ",  "is ",   "read ",   "and ",
      "written ", "in ",       "chunks ", "each ",   "record ", "key, ", "name.\n", "program "};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return {text.begin(), text.end()};
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes LongRuns() {
  Bytes bytes;
  const std::size_t lengths[] = {1, 3, 4, 5, 255, 256, 259, 260, 1000, 4000, 7};
  std::uint8_t value = 0;
  for (const std::size_t length : lengths) {
    bytes.insert(bytes.end(), length, value);
    value = static_cast<std::uint8_t>(value * 37 + 11);
  }
  return bytes;
}

Bytes EveryByteValue() {
  Bytes bytes;
  for (int round = 0; round < 20; ++round) {
    for (int value = 0; value < 256; ++value) {
      bytes.push_back(static_cast<std::uint8_t>(round % 2 ? 255 - value : value));
    }
  }
  return bytes;
}

struct Record {
  std::string Name;
  Bytes Content;
  Bytes Compressed;
};

void AddChunks(std::vector<Record>& records, const std::string& name, const Bytes& data) {
  for (std::size_t offset = 0; offset < data.size(); offset += kChunk) {
    const Bytes content(
        data.begin() + static_cast<std::ptrdiff_t>(offset),
        data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), offset + kChunk)));
    records.push_back({name + " @" + std::to_string(offset), content, Compress(content)});
  }
}

void Add(std::vector<Record>& records, const std::string& name, const Bytes& content,
         int level = 9) {
  records.push_back({name, content, Compress(content, level)});
}

const std::vector<Record>& Corpus() {
  static const std::vector<Record> records = [] {
    std::vector<Record> all;
    AddChunks(all, "own program", OwnProgram(20 * kChunk));
    AddChunks(all, "text", Text(3 * kChunk));
    AddChunks(all, "random", RandomBytes(2 * kChunk, 1));
    Add(all, "zeros", Bytes(kChunk, 0));
    Add(all, "empty", Bytes{});
    for (const int value : {0, int{'a'}, 255}) {
      Add(all, "one byte " + std::to_string(value), Bytes{static_cast<std::uint8_t>(value)});
    }
    for (const std::size_t size : {kChunk - 1, kChunk}) {
      Add(all, std::to_string(size) + " bytes", Text(size));
    }
    Add(all, "long runs", LongRuns());
    Add(all, "every byte value", EveryByteValue());
    Add(all, "level 1", OwnProgram(kChunk), 1);
    Add(all, "zeros, level 5", Bytes(kChunk, 0), 5);
    return all;
  }();
  return records;
}

TEST(Bzip2Decoder, AcceptsAndMatchesEveryRecordOfTheCorpus) {
  for (const Record& record : Corpus()) {
    EXPECT_TRUE(ExpectAgreement(record.Compressed, record.Name)) << record.Name;
    Bytes out(kChunk);
    const std::optional<std::size_t> size = codec::DecodeBzip2Stream(record.Compressed, out);
    ASSERT_TRUE(size) << record.Name;
    out.resize(*size);
    EXPECT_TRUE(out == record.Content) << record.Name;
  }
}

TEST(Bzip2Decoder, ContentOverTheCapacityFailsAsTheReferenceDoes) {
  // 32001 bytes into 32000: the reference's output-full status; exactly full
  // and one short decode.
  const Bytes record = Compress(Text(kChunk + 1));
  EXPECT_FALSE(ExpectAgreement(record, "32001 into 32000"));
  EXPECT_EQ(BZ_OUTBUFF_FULL, Handle(record, kChunk).Status);
  EXPECT_TRUE(ExpectAgreement(record, "32001 into 32001", kChunk + 1));
  EXPECT_FALSE(ExpectAgreement(Compress(Text(kChunk)), "32000 into 31999", kChunk - 1));
}

// ---- damaged forms

// Bit fields, numbered from the first bit of the record, most significant
// bit of each byte first, as the format writes them.
std::uint32_t GetBits(const Bytes& bytes, std::size_t at, unsigned width) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    const std::size_t bit = at + i;
    value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return value;
}

Bytes SetBits(Bytes bytes, std::size_t at, unsigned width, std::uint32_t value) {
  for (unsigned i = 0; i < width; ++i) {
    const std::size_t bit = at + i;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
    if ((value >> (width - 1 - i)) & 1u) {
      bytes[bit / 8] |= mask;
    } else {
      bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
  }
  return bytes;
}

Bytes FlipBit(Bytes bytes, std::size_t bit) {
  bytes[bit / 8] ^= static_cast<std::uint8_t>(0x80u >> (bit % 8));
  return bytes;
}

// Where the fields of the first block lie: after "BZh9" (32 bits), the block
// magic (48), the block CRC (32), the randomised bit and origPtr (24).
constexpr std::size_t kBlockCrcAt = 80;
constexpr std::size_t kOrigPtrAt = 113;
constexpr std::size_t kInUseAt = 137;

struct Layout {
  std::size_t SelectorCountAt = 0;
  std::size_t CodesAt = 0;      // the first code length of the first table
  std::size_t StreamCrcAt = 0;  // the stream's CRC, after the end magic
};

Layout FindLayout(const Bytes& record) {
  Layout layout;
  const std::uint32_t ranges = GetBits(record, kInUseAt, 16);
  const std::size_t groupsAt = kInUseAt + 16 + 16 * static_cast<std::size_t>(std::popcount(ranges));
  layout.SelectorCountAt = groupsAt + 3;
  std::size_t at = layout.SelectorCountAt + 15;
  for (std::uint32_t i = 0, count = GetBits(record, layout.SelectorCountAt, 15); i < count; ++i) {
    while (GetBits(record, at++, 1) != 0) {
    }
  }
  layout.CodesAt = at;
  // The stream ends in the end magic, the CRC and up to 7 bits of padding.
  const std::size_t bits = record.size() * 8;
  for (std::size_t padding = 0; padding < 8; ++padding) {
    const std::size_t magicAt = bits - padding - 80;
    if (GetBits(record, magicAt, 24) == 0x177245 && GetBits(record, magicAt + 24, 24) == 0x385090) {
      layout.StreamCrcAt = magicAt + 48;
    }
  }
  return layout;
}

// The damaged forms of one record, each with what was done to it.
std::vector<std::pair<std::string, Bytes>> DamagedForms(const Bytes& record) {
  std::vector<std::pair<std::string, Bytes>> forms;
  for (std::size_t size = 0; size < record.size(); size += 97) {
    forms.emplace_back("truncated to " + std::to_string(size),
                       Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  const std::size_t bits = record.size() * 8;
  for (std::size_t bit = 0; bit < bits; bit += std::max<std::size_t>(1, bits / 150) + 1) {
    forms.emplace_back("bit " + std::to_string(bit) + " flipped", FlipBit(record, bit));
  }
  const Layout layout = FindLayout(record);
  forms.emplace_back("bad block CRC", FlipBit(record, kBlockCrcAt + 5));
  forms.emplace_back("bad stream CRC", FlipBit(record, layout.StreamCrcAt + 30));
  forms.emplace_back("randomised", SetBits(record, kOrigPtrAt - 1, 1, 1));
  for (const std::uint32_t origPtr : {0xFFFFFFu, 0x800000u, 40008u, 32000u}) {
    forms.emplace_back("origPtr " + std::to_string(origPtr),
                       SetBits(record, kOrigPtrAt, 24, origPtr));
  }
  for (const std::uint32_t count : {0u, 1u, 18003u, 0x7FFFu}) {
    forms.emplace_back("selector count " + std::to_string(count),
                       SetBits(record, layout.SelectorCountAt, 15, count));
  }
  for (const std::uint32_t length : {0u, 1u, 21u, 31u}) {
    forms.emplace_back("first code length " + std::to_string(length),
                       SetBits(record, layout.CodesAt, 5, length));
  }
  for (std::size_t bit = layout.CodesAt + 5; bit < layout.CodesAt + 45; bit += 3) {
    forms.emplace_back("code lengths, bit " + std::to_string(bit), FlipBit(record, bit));
  }
  for (const char level : {'0', '1', '5', '8', ':'}) {
    Bytes other = record;
    other[3] = static_cast<std::uint8_t>(level);
    forms.emplace_back(std::string("block size ") + level, other);
  }
  return forms;
}

TEST(Bzip2Decoder, AgreesWithTheReferenceOnDamagedRecords) {
  // One record of each kind: a program, text, random bytes, long runs,
  // every byte value, a single byte.
  for (const char* name : {"own program @64000", "text @0", "random @0", "long runs",
                           "every byte value", "one byte 97"}) {
    const auto record = std::find_if(Corpus().begin(), Corpus().end(),
                                     [&](const Record& r) { return r.Name == name; });
    ASSERT_NE(Corpus().end(), record) << name;
    for (const auto& [damage, form] : DamagedForms(record->Compressed)) {
      ExpectAgreement(form, std::string(name) + ", " + damage);
    }
  }
}

TEST(Bzip2Decoder, BlockLargerThanItsHeaderAllowsFailsAsTheReferenceDoes) {
  // 150000 bytes make one block larger than a level-1 header allows.
  const Bytes content = RandomBytes(150000, 3);
  Bytes record = Compress(content);
  EXPECT_EQ(BZ_OK, Reference(record, content.size()).Status);
  record[3] = '1';
  EXPECT_EQ(BZ_DATA_ERROR, Reference(record, content.size()).Status);
  EXPECT_FALSE(ExpectAgreement(record, "level 1 header", content.size()));
}

TEST(Bzip2Decoder, TwoStreamsDecodeAsTheFirstAlone) {
  const Bytes first = Compress(Text(1000));
  Bytes both = first;
  const Bytes second = Compress(Text(2000));
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_TRUE(ExpectAgreement(both, "two streams"));
  Bytes trailing = first;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  EXPECT_TRUE(ExpectAgreement(trailing, "trailing bytes"));
}

// Each stored file's read starts decoding threads of its own and ends them:
// a thread that decoded and ended must leave nothing that the program or a
// later thread trips on.
TEST(Bzip2Decoder, ThreadsThatDecodeAndEndOneRoundAfterAnother) {
  const Bytes content = Text(kChunk);
  const Bytes record = Compress(content);
  constexpr int kThreads = 4;
  for (int round = 0; round < 50; ++round) {
    std::array<bool, kThreads> decoded{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        Bytes out(kChunk);
        decoded[i] = codec::DecodeBzip2Stream(record, out) == content.size() && out == content;
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(std::count(decoded.begin(), decoded.end(), true), kThreads) << "round " << round;
  }
}

}  // namespace
