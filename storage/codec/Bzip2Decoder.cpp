#include "Bzip2Decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "BitReader.h"
#include "Bzip2Crc.h"
#include "HuffmanTable.h"
#include "InverseBwt.h"

namespace codec {
namespace {

constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;
constexpr unsigned kMinGroups = 2;
constexpr unsigned kMaxGroups = 6;
constexpr unsigned kMaxSelectors = 18002;
constexpr unsigned kGroupSize = 50;
constexpr std::uint32_t kRunA = 0;
constexpr std::uint32_t kRunB = 1;

// The largest block this decoder takes: enough for 32000 bytes of content,
// whose block is at most 5/4 as long (four equal bytes and a repeat count).
constexpr std::uint32_t kMaxBlockSymbols = 40008;

// What one thread needs for a block, kept between calls.
struct Workspace {
  std::array<HuffmanTable, kMaxGroups> Tables;
  std::array<std::uint8_t, kMaxSelectors> Selectors{};
  std::vector<std::uint8_t> LastColumn = std::vector<std::uint8_t>(kMaxBlockSymbols);
  std::vector<std::uint8_t> Text = std::vector<std::uint8_t>(kMaxBlockSymbols);
  std::vector<std::uint32_t> Links = std::vector<std::uint32_t>(2 * kMaxBlockSymbols);
};

// Work spaces are lent for one stream from a pool that lives as long as the
// program, not kept per thread: with some Windows runtimes a thread-local
// object's destructor runs after its thread's storage is gone, and freed what
// it read from there. A pool holds as many as streams were ever decoded at once.
class WorkspaceLoan {
 public:
  WorkspaceLoan() {
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.Mutex);
    if (pool.Free.empty()) {
      Lent = std::make_unique<Workspace>();
    } else {
      Lent = std::move(pool.Free.back());
      pool.Free.pop_back();
    }
  }
  ~WorkspaceLoan() {
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.Mutex);
    pool.Free.push_back(std::move(Lent));
  }
  WorkspaceLoan(const WorkspaceLoan&) = delete;
  WorkspaceLoan& operator=(const WorkspaceLoan&) = delete;

  Workspace& operator*() const { return *Lent; }

 private:
  struct Pool {
    std::mutex Mutex;
    std::vector<std::unique_ptr<Workspace>> Free;
  };
  static Pool& ThePool() {
    static Pool pool;
    return pool;
  }

  std::unique_ptr<Workspace> Lent;
};

std::uint64_t Read48(BitReader& reader) {
  const std::uint64_t high = reader.Read(24);
  return high << 24 | reader.Read(24);
}

// A block's part before its symbols: the byte values in use, the selectors
// and the Huffman codes.
struct BlockTables {
  std::array<std::uint8_t, 256> Values{};  // in-use byte values, ascending
  unsigned ValueCount = 0;
  unsigned SelectorCount = 0;
};

bool ReadValuesInUse(BitReader& reader, BlockTables& tables) {
  const std::uint32_t ranges = reader.Read(16);
  for (unsigned range = 0; range < 16; ++range) {
    if ((ranges & (0x8000u >> range)) == 0) continue;
    const std::uint32_t values = reader.Read(16);
    for (unsigned value = 0; value < 16; ++value) {
      if (values & (0x8000u >> value)) {
        tables.Values[tables.ValueCount++] = static_cast<std::uint8_t>(range * 16 + value);
      }
    }
  }
  return tables.ValueCount > 0;
}

bool ReadSelectors(BitReader& reader, unsigned groups, BlockTables& tables, Workspace& work) {
  tables.SelectorCount = reader.Read(15);
  if (tables.SelectorCount == 0 || tables.SelectorCount > kMaxSelectors) return false;
  // Each selector is a move-to-front position written in unary.
  std::array<std::uint8_t, kMaxGroups> order{0, 1, 2, 3, 4, 5};
  for (unsigned i = 0; i < tables.SelectorCount; ++i) {
    unsigned position = 0;
    while (reader.ReadBit()) {
      if (++position >= groups) return false;
    }
    const std::uint8_t group = order[position];
    std::copy_backward(order.begin(), order.begin() + position, order.begin() + position + 1);
    order[0] = group;
    work.Selectors[i] = group;
  }
  return true;
}

bool ReadCodes(BitReader& reader, unsigned groups, unsigned alphabet, Workspace& work) {
  std::array<std::uint8_t, HuffmanTable::kMaxSymbols> lengths{};
  for (unsigned group = 0; group < groups; ++group) {
    // Each length is the previous one (the first: 5 bits) changed by +1 for
    // "10" and -1 for "11" until a "0".
    int length = static_cast<int>(reader.Read(5));
    for (unsigned symbol = 0; symbol < alphabet; ++symbol) {
      for (;;) {
        if (length < 1 || length > static_cast<int>(HuffmanTable::kMaxCodeLength)) return false;
        if (!reader.ReadBit()) break;
        length += reader.ReadBit() ? -1 : 1;
      }
      lengths[symbol] = static_cast<std::uint8_t>(length);
    }
    if (!work.Tables[group].Build(std::span(lengths).first(alphabet))) return false;
  }
  return true;
}

// Decodes the symbols of a block into its last column: Huffman codes by
// groups of 50, runs of the front byte (bijective base 2 in RUNA and RUNB),
// move-to-front positions. Returns the column's length, or 0 when declined.
std::uint32_t ReadLastColumn(BitReader& reader, const BlockTables& tables, std::uint32_t limit,
                             Workspace& work, std::array<std::uint32_t, 256>& counts) {
  const std::uint32_t endOfBlock = tables.ValueCount + 1;
  std::array<std::uint8_t, 256> front = tables.Values;
  std::uint8_t* column = work.LastColumn.data();
  std::uint32_t size = 0;
  std::uint32_t run = 0;
  std::uint32_t runWeight = 1;
  unsigned selector = 0;
  for (;;) {
    if (selector == tables.SelectorCount) return 0;
    const HuffmanTable& table = work.Tables[work.Selectors[selector++]];
    for (unsigned i = 0; i < kGroupSize; ++i) {
      if (reader.Available() < HuffmanTable::kMaxCodeLength) reader.Refill();
      const std::uint32_t symbol = table.Decode(reader);
      if (symbol <= kRunB) {
        run += (symbol + 1) * runWeight;
        runWeight <<= 1;
        if (run > limit - size) return 0;
        continue;
      }
      if (run > 0) {
        std::memset(column + size, front[0], run);
        counts[front[0]] += run;
        size += run;
        run = 0;
        runWeight = 1;
      }
      if (symbol == endOfBlock) return size;
      if (size == limit) return 0;
      // Symbol s >= 2 is move-to-front position s - 1.
      const std::uint32_t position = symbol - 1;
      const std::uint8_t value = front[position];
      std::memmove(front.data() + 1, front.data(), position);
      front[0] = value;
      column[size++] = value;
      ++counts[value];
    }
  }
}

// Undoes the first run-length stage: four equal bytes are followed by a
// count (0..255) of further copies. Returns the content's size, or nullopt
// when it does not fit out or a run lacks its count.
std::optional<std::size_t> ExpandRuns(std::span<const std::uint8_t> text,
                                      std::span<std::uint8_t> out) {
  const std::uint8_t* in = text.data();
  const std::uint8_t* inEnd = in + text.size();
  std::uint8_t* to = out.data();
  std::uint8_t* toEnd = to + out.size();
  while (in < inEnd) {
    const std::uint8_t byte = *in;
    if (inEnd - in >= 4 && in[1] == byte && in[2] == byte && in[3] == byte) {
      if (inEnd - in == 4) return std::nullopt;
      const std::size_t length = 4 + std::size_t{in[4]};
      if (static_cast<std::size_t>(toEnd - to) < length) return std::nullopt;
      std::memset(to, byte, length);
      to += length;
      in += 5;
      continue;
    }
    if (to == toEnd) return std::nullopt;
    *to++ = byte;
    ++in;
  }
  return static_cast<std::size_t>(to - out.data());
}

// Decodes one block after its magic and CRC into out; its content must have
// that CRC. Returns the content's size.
std::optional<std::size_t> DecodeBlock(BitReader& reader, std::uint32_t crc, std::uint32_t limit,
                                       std::span<std::uint8_t> out, Workspace& work) {
  if (reader.ReadBit()) return std::nullopt;  // randomised: left to the reference
  const std::uint32_t origPtr = reader.Read(24);
  BlockTables tables;
  if (!ReadValuesInUse(reader, tables)) return std::nullopt;
  const unsigned groups = reader.Read(3);
  if (groups < kMinGroups || groups > kMaxGroups) return std::nullopt;
  if (!ReadSelectors(reader, groups, tables, work)) return std::nullopt;
  if (!ReadCodes(reader, groups, tables.ValueCount + 2, work)) return std::nullopt;

  std::array<std::uint32_t, 256> counts{};
  const std::uint32_t size = ReadLastColumn(reader, tables, limit, work, counts);
  if (size == 0 || origPtr >= size || reader.Overran()) return std::nullopt;

  const auto column = std::span<const std::uint8_t>(work.LastColumn).first(size);
  const auto text = std::span(work.Text).first(size);
  if (!InvertBwt(column, origPtr, counts, work.Links, text)) return std::nullopt;
  const std::optional<std::size_t> produced = ExpandRuns(text, out);
  if (!produced || Bzip2Crc(out.first(*produced)) != crc) return std::nullopt;
  return produced;
}

}  // namespace

std::optional<std::size_t> DecodeBzip2Stream(std::span<const std::uint8_t> source,
                                             std::span<std::uint8_t> dest) {
  if (source.size() < 4 || source[0] != 'B' || source[1] != 'Z' || source[2] != 'h' ||
      source[3] < '1' || source[3] > '9') {
    return std::nullopt;
  }
  const std::uint32_t level = source[3] - '0';
  const std::uint32_t limit = std::min(level * 100000, kMaxBlockSymbols);
  const WorkspaceLoan loan;
  Workspace& work = *loan;
  BitReader reader(source.subspan(4));
  std::uint32_t combinedCrc = 0;
  std::size_t size = 0;
  for (;;) {
    reader.Refill();
    const std::uint64_t magic = Read48(reader);
    if (magic == kEndMagic) break;
    if (magic != kBlockMagic) return std::nullopt;
    const std::uint32_t crc = reader.Read(32);
    const std::optional<std::size_t> produced =
        DecodeBlock(reader, crc, limit, dest.subspan(size), work);
    if (!produced) return std::nullopt;
    combinedCrc = (combinedCrc << 1 | combinedCrc >> 31) ^ crc;
    size += *produced;
  }
  if (reader.Read(32) != combinedCrc || reader.Overran()) return std::nullopt;
  return size;
}

}  // namespace codec
