/*
 * Checks the exact encoded bytes of keys, their round trip through Decode, the name-length limits,
 * and how encoded keys sort. The expected arrays fix the layout: Id, Tag, Name and Chunk, each
 * little-endian, at offsets 0, 4, 12 and 76.
 */
#include "RecordKey.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RecordKeyTest, EncodesLittleEndianFieldByField) {
  RecordKey key;
  key.Id = 0x04030201;
  key.SetTag(u"FLE");
  ASSERT_TRUE(key.SetName(u"a\u0416"));  // a, then a unit above 0xFF
  key.Chunk = 0x0D0C0B0A;
  const RecordKey::Bytes bytes = key.Encode();

  RecordKey::Bytes expected{};
  // Bytes 0..3 hold Id 0x04030201 low byte first. Bytes 4..11 hold "FLE" and its NUL at two bytes
  // per unit. Bytes 12..15 hold 'a', then 0x0416 as 16 04, and the remaining name bytes stay zero.
  const std::uint8_t head[] = {1, 2, 3, 4, 'F', 0, 'L', 0, 'E', 0, 0, 0, 'a', 0, 0x16, 0x04};
  std::copy(std::begin(head), std::end(head), expected.begin());
  const std::uint8_t chunk[] = {0x0A, 0x0B, 0x0C, 0x0D};
  std::copy(std::begin(chunk), std::end(chunk), expected.begin() + 76);
  EXPECT_EQ(expected, bytes);

  const RecordKey decoded = RecordKey::Decode(bytes);
  EXPECT_EQ(key.Id, decoded.Id);
  EXPECT_EQ(u"FLE", decoded.TagText());
  EXPECT_EQ(u"a\u0416", decoded.NameText());
  EXPECT_EQ(key.Chunk, decoded.Chunk);
}

TEST(RecordKeyTest, NegativeIdAndLastChunkRoundTrip) {
  RecordKey key;
  key.Id = -1;
  key.Chunk = 0xFFFFFFFF;
  const RecordKey::Bytes bytes = key.Encode();
  // -1 encodes as four 0xFF bytes and chunk 0xFFFFFFFF fills bytes 76..79, so the first and last
  // bytes check both ends.
  EXPECT_EQ(0xFF, bytes[0]);
  EXPECT_EQ(0xFF, bytes[79]);
  EXPECT_EQ(-1, RecordKey::Decode(bytes).Id);
}

TEST(RecordKeyTest, NamesUpToThirtyOneUnitsKeepTheirNul) {
  struct Case {
    std::size_t Length;
    bool Fits;
  };
  // 31 units is the longest name, because 32 would leave no NUL; the empty name fits and reads
  // back empty.
  for (const Case c : {Case{30, true}, Case{31, true}, Case{32, false}, Case{0, true}}) {
    SCOPED_TRACE(c.Length);
    const std::u16string name(c.Length, u'n');
    RecordKey key;
    EXPECT_EQ(c.Fits, key.SetName(name));
    EXPECT_EQ(c.Fits ? name : u"", key.NameText());
    // Holds in every case: a name that fits leaves the last unit free, and a refused one leaves
    // Name all zero.
    EXPECT_EQ(u'\0', key.Name.back());
    EXPECT_EQ(c.Fits, MakeStoredFileKey(0, name, 0).has_value());
  }
}

TEST(RecordKeyTest, NameWithoutNulFromADamagedKeyIsReadWhole) {
  RecordKey::Bytes bytes{};
  // 64 'z' bytes make 32 units of 0x7A7A with no NUL between them.
  std::fill(bytes.begin() + 12, bytes.begin() + 76, std::uint8_t{'z'});
  EXPECT_EQ(32u, RecordKey::Decode(bytes).NameText().size());
}

TEST(RecordKeyTest, StoredFileKeyLowersOnlyLatinCapitals) {
  const std::optional<RecordKey> key = MakeStoredFileKey(7, u"Lumb.LOADER.exe\u0416", 3);
  ASSERT_TRUE(key);
  EXPECT_EQ(7, key->Id);
  EXPECT_EQ(u"FLE", key->TagText());
  // Only A to Z are lowered; U+0416 passes unchanged.
  EXPECT_EQ(u"lumb.loader.exe\u0416", key->NameText());
  EXPECT_EQ(3u, key->Chunk);
}

TEST(RecordKeyTest, DescriptorKeyHasNoName) {
  const RecordKey key = MakeDescriptorKey(1);
  const RecordKey::Bytes bytes = key.Encode();
  EXPECT_EQ(u"LIC", key.TagText());
  EXPECT_TRUE(std::all_of(bytes.begin() + 12, bytes.begin() + 76, [](auto b) { return b == 0; }));
  // Chunk 1 shows in byte 76, the low byte.
  EXPECT_EQ(1, bytes[76]);
}

TEST(RecordKeyTest, ByteOrderPutsFileRecordsBeforeDescriptorAndChunksOfANameTogether) {
  // The < of std::array compares bytes in order from byte 0.
  const auto bytesOf = [](const RecordKey& key) { return key.Encode(); };
  // With equal Ids, byte 4 decides: 'F' (0x46) sorts before 'L' (0x4C), whatever the name.
  EXPECT_LT(bytesOf(*MakeStoredFileKey(0, u"zzz", 0)), bytesOf(MakeDescriptorKey(0)));
  // A name sorts before every longer name it begins, whatever their chunks.
  EXPECT_LT(bytesOf(*MakeStoredFileKey(0, u"ab", 0xFFFFFFFF)),
            bytesOf(*MakeStoredFileKey(0, u"abc", 0)));
  // Chunk numbers compare by their little-endian bytes: 256 before 1.
  EXPECT_LT(bytesOf(*MakeStoredFileKey(0, u"a", 256)), bytesOf(*MakeStoredFileKey(0, u"a", 1)));
}

}  // namespace
