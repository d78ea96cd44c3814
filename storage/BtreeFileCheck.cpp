/*
 * Decides from a few header bytes whether a Btree file may be handed to the library, and returns a
 * one-sentence reason when it may not, or an empty string when it may. CheckBtreeFile reads the
 * first 92 bytes through an unbuffered stream and takes the byte order from whichever reading of
 * the magic matches. It then checks version, page size, file size, page numbers, flags and minimum
 * keys in a fixed order, where each check may rely on the ones before it. Only then does
 * CheckRootPage read the 26-byte root page header, which those checks have placed inside the file.
 */
#include "BtreeFileCheck.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "Text.h"

namespace {

// The metadata page of a Btree file, as far as it is checked. Field offsets
// are those of the 4.8-series layout (Btree version 9); see doc/formats.md.
constexpr std::size_t kMetaHeaderSize = 92;
// Bytes read from the root page: its header up to the type byte at 25, which is also where
// CheckRootPage starts counting the two-byte entries.
constexpr std::size_t kPageHeaderSize = 26;
constexpr std::uint32_t kBtreeMagic = 0x00053162;
constexpr std::uint32_t kOldestBtreeVersion = 8;
constexpr std::uint32_t kNewestBtreeVersion = 9;
constexpr std::uint32_t kSmallestPage = 512;
constexpr std::uint32_t kLargestPage = 65536;
constexpr std::uint8_t kBtreeMetaPageType = 9;
constexpr std::uint8_t kInternalPageType = 3;
constexpr std::uint8_t kLeafPageType = 5;
constexpr std::uint8_t kKnownMetaFlags = 0x07;       // checksum, range and callback partitions
constexpr std::uint32_t kKnownBtreeFlags = 0x0FF;    // duplicates … compression
constexpr std::uint32_t kRecordNumberFlags = 0x002;  // a Recno file, not a Btree
// Compressed Btree pages: the library decodes them without bounds checks, and
// the databases of this system never use them.
constexpr std::uint32_t kCompressionFlag = 0x080;
constexpr std::uint8_t kLeafLevel = 1;
constexpr std::uint64_t kSmallestItem = 12;  // an empty item with its index and alignment
constexpr std::uint8_t kDeepestLevel = 255;

// Reads fixed-width integers in the file's byte order, which the magic shows.
class FieldReader {
 public:
  FieldReader(const std::uint8_t* bytes, bool bigEndian) : Bytes(bytes), BigEndian(bigEndian) {}
  // Builds the value most significant byte first, walking offset to offset+3 when big-endian and
  // offset+3 down to offset otherwise, so bytes 01 02 03 04 give 0x01020304 big-endian and
  // 0x04030201 little-endian.
  std::uint32_t U32(std::size_t offset) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t at = BigEndian ? offset + i : offset + 3 - i;
      value = value << 8 | Bytes[at];
    }
    return value;
  }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(BigEndian ? Bytes[offset] << 8 | Bytes[offset + 1]
                                                : Bytes[offset + 1] << 8 | Bytes[offset]);
  }
  std::uint8_t U8(std::size_t offset) const { return Bytes[offset]; }

 private:
  // Not owned; every offset read must leave four bytes in the buffer, which the 92- and 26-byte
  // arrays do for the offsets used (88 + 4 = 92, 22 + 2 = 24).
  const std::uint8_t* Bytes;
  bool BigEndian;
};

// Every refusal goes through here, so each reason starts with the same prefix and ends with a full
// stop; callers and tests find the prefix at position 0.
std::u16string Reason(const std::string& text) {
  return platform::FromUtf8("Damaged database file: " + text + ".");
}

// Clearing the lowest set bit leaves zero only for a single bit: 512 & 511 is 0, while 1000 & 999
// is 992, so 1000 is refused; zero is excluded first because 0 & (0 - 1) is also 0.
bool IsPowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// True only when all size bytes arrived; a read past the end stops short, gcount falls below size,
// and the caller refuses the file.
bool ReadAt(std::ifstream& in, std::uint64_t offset, std::uint8_t* bytes, std::size_t size) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size;
}

std::u16string CheckRootPage(std::ifstream& in, const FieldReader& meta, bool bigEndian,
                             std::uint32_t pageSize) {
  // The root number is read from the metadata again; CheckBtreeFile has already held it between 1
  // and the last page, and the last page below the page count, so this header read starts inside
  // the file.
  const std::uint32_t root = meta.U32(88);
  std::array<std::uint8_t, kPageHeaderSize> header{};
  if (!ReadAt(in, std::uint64_t{root} * pageSize, header.data(), header.size())) {
    return Reason("the root page cannot be read");
  }
  const FieldReader page(header.data(), bigEndian);
  // A page stores its own number at offset 8; a mismatch means the computed offset landed on some
  // other page, as when the page size field has been changed.
  if (page.U32(8) != root) {
    return Reason("the root page " + std::to_string(root) + " names itself page " +
                  std::to_string(page.U32(8)));
  }
  const std::uint8_t type = page.U8(25);
  const std::uint8_t level = page.U8(24);
  if (type != kLeafPageType && type != kInternalPageType) {
    return Reason("the root page has type " + std::to_string(type) + ", not a Btree page");
  }
  // Leaf pages must be at level 1 and internal pages above it, while levels 0 and 255 are refused
  // for either type; a leaf at level 2 or an internal page at level 1 fails here.
  if ((type == kLeafPageType) != (level == kLeafLevel) || level < kLeafLevel ||
      level == kDeepestLevel) {
    return Reason("the root page has level " + std::to_string(level) + " for its type");
  }
  const std::uint32_t entries = page.U16(20);
  const std::uint32_t freeOffset = page.U16(22);
  // The two-byte entry index grows from the header and must end at or before the free-space
  // offset, which must lie within the page; 0x7FFF entries need 26 + 65534 = 65560 bytes, more
  // than any 16-bit offset, so they always fail.
  if (kPageHeaderSize + 2 * entries > freeOffset || freeOffset > pageSize) {
    return Reason("the root page's " + std::to_string(entries) +
                  " entries do not fit below its free space at " + std::to_string(freeOffset));
  }
  return {};
}

}  // namespace

std::u16string CheckBtreeFile(const std::filesystem::path& path, bool emptyIsNew) {
  std::error_code error;
  // Given an error_code, neither call throws; a missing path, or one whose existence cannot be
  // told, gets no reason, and the open reports it.
  if (!std::filesystem::exists(path, error)) return {};
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  if (error) return {};  // a folder or an unreadable file: the library says why
  if (fileSize == 0 && emptyIsNew) return {};
  // Unbuffered: only the few bytes checked are read, not a buffer's worth
  // around each (on a network share every byte counts).
  std::ifstream in;
  // Called before open and before any read, so each ReadAt fetches only its own bytes.
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(path, std::ios::binary);
  if (!in) return {};

  std::array<std::uint8_t, kMetaHeaderSize> header{};
  // Checking the size first keeps the 92-byte read within the file; a 0-byte file reaches this
  // only when emptyIsNew is false, and a 100-byte file fails the same way.
  if (fileSize < kSmallestPage || !ReadAt(in, 0, header.data(), header.size())) {
    return Reason("the file of " + std::to_string(fileSize) +
                  " bytes is shorter than one metadata page");
  }
  // The magic is read big-endian first and little-endian is assumed when that fails; the next
  // check rereads it in the chosen order, so a file that matches neither order is refused as not a
  // Btree.
  const bool bigEndian = FieldReader(header.data(), true).U32(12) == kBtreeMagic;
  const FieldReader meta(header.data(), bigEndian);
  if (meta.U32(12) != kBtreeMagic) return Reason("it is not a Btree file (magic number)");

  const std::uint32_t version = meta.U32(16);
  if (version < kOldestBtreeVersion || version > kNewestBtreeVersion) {
    return Reason("Btree version " + std::to_string(version) + " is not 8 or 9");
  }
  const std::uint32_t pageSize = meta.U32(20);
  if (!IsPowerOfTwo(pageSize) || pageSize < kSmallestPage || pageSize > kLargestPage) {
    return Reason("page size " + std::to_string(pageSize) +
                  " is not a power of two from 512 to 65536");
  }
  // At least two pages are needed: the metadata page 0 and a root page from 1 on. With 32768-byte
  // pages, 40000 bytes fail as no whole number of pages, and 32768 bytes fail as only one page.
  if (fileSize < 2u * pageSize || fileSize % pageSize != 0) {
    return Reason("the file of " + std::to_string(fileSize) +
                  " bytes is not a whole number of pages of " + std::to_string(pageSize) +
                  " bytes, at least two");
  }
  const std::uint64_t pages = fileSize / pageSize;
  // The metadata page is page 0 and must name itself so.
  if (meta.U32(8) != 0)
    return Reason("the metadata page names itself page " + std::to_string(meta.U32(8)));
  if (meta.U8(25) != kBtreeMetaPageType) {
    return Reason("the metadata page has type " + std::to_string(meta.U8(25)));
  }
  if (meta.U8(24) != 0) return Reason("the file is encrypted");
  if ((meta.U8(26) & ~kKnownMetaFlags) != 0) {
    return Reason("unknown metadata flags " + std::to_string(meta.U8(26)));
  }
  const std::uint32_t flags = meta.U32(48);
  // Bits outside the known mask and the record-number bit share one message; compression is a
  // known bit, so it gets its own reason below.
  if ((flags & ~kKnownBtreeFlags) != 0 || (flags & kRecordNumberFlags) != 0) {
    return Reason("Btree flags " + std::to_string(flags) + " are unknown or not those of a Btree");
  }
  if ((flags & kCompressionFlag) != 0) {
    return Reason("Btree flags " + std::to_string(flags) + " ask for compressed pages");
  }
  const std::uint32_t lastPage = meta.U32(32);
  // Keeping lastPage below the page count bounds every later page number, since the free list and
  // the root are checked only against lastPage.
  if (lastPage >= pages) {
    return Reason("the last page " + std::to_string(lastPage) + " lies beyond the file's " +
                  std::to_string(pages) + " pages");
  }
  const std::uint32_t freeList = meta.U32(28);
  // Page 0 passes here; only a start past the last page is refused.
  if (freeList > lastPage) {
    return Reason("the free list starts at page " + std::to_string(freeList) +
                  ", beyond the last page " + std::to_string(lastPage));
  }
  // At least two keys, so the divisor below cannot be zero for a value that passes; it is widened
  // to 64 bits because 2 × 0x80000000 would wrap to 0 in 32 bits.
  const std::uint32_t minimumKeys = meta.U32(76);
  if (minimumKeys < 2) {
    return Reason("minimum keys per page " + std::to_string(minimumKeys) + " is below 2");
  }
  // The library sizes its overflow items as a page's share per key, minus
  // an item's overhead; that share must stay positive.
  if ((pageSize - kPageHeaderSize) / (2 * std::uint64_t{minimumKeys}) <= kSmallestItem) {
    // With 512-byte pages, 18 keys give 486 / 36 = 13 and pass, and 19 give 486 / 38 = 12 and are
    // refused; with 32768-byte pages, 2000 keys give 32742 / 4000 = 8.
    return Reason("minimum keys per page " + std::to_string(minimumKeys) +
                  " leaves no room for a key on a page of " + std::to_string(pageSize) + " bytes");
  }
  const std::uint32_t root = meta.U32(88);
  // Root 0 would be the metadata page itself; any root up to lastPage has its header wholly inside
  // the file, because (lastPage + 1) × pageSize ≤ fileSize.
  if (root == 0 || root > lastPage) {
    return Reason("the root page " + std::to_string(root) + " is not a page from 1 to " +
                  std::to_string(lastPage));
  }
  // Only the root page header is read; no deeper page is checked.
  return CheckRootPage(in, meta, bigEndian, pageSize);
}
