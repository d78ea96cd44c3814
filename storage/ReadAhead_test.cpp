// Reading through the read-ahead changes nothing but the reads made of the
// file: every stored file reads back the same bytes with the same status and
// error text as without it, also where a page was damaged, and also when the
// reads jump between stored files and their leaves.
#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Dbclass.h"
#include "StorageTestFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct StoredRead {
  std::int32_t Status;
  Bytes Content;
  std::u16string ErrorText;
  bool operator==(const StoredRead&) const = default;
};

// Each name read in order, through a read-ahead or not.
std::vector<StoredRead> ReadAll(const TempDir& dir, const std::vector<std::u16string>& names,
                                bool readAhead) {
  FileReadAhead::ForEveryFile(readAhead);
  TDbClass database(dir.Folder(), u"db", false);
  EXPECT_EQ(0, database.GetStatus());
  std::vector<StoredRead> reads;
  for (const std::u16string& name : names) {
    platform::MemoryStream stream;
    const std::int32_t status = database.ReadFile(stream, name, 0);
    reads.push_back({status, StreamBytes(stream), status == 0 ? u"" : database.GetErrorText()});
  }
  FileReadAhead::ForEveryFile(false);
  return reads;
}

// Bytes that compress hardly at all, so that the file's pages outnumber the
// reads ahead in flight and kept.
Bytes NoisyBytes(std::size_t size) {
  Bytes bytes(size);
  std::uint64_t state = 88172645463325252u;
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

// One database for the suite: writing its 30 MB takes seconds.
class ReadAheadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new TempDir;
    std::u16string errorText;
    ASSERT_EQ(0, CreateInstalledDatabase(Dir->Folder(), u"db", 1, errorText));
    TDocFile document(PathIn(*Dir, u"db.dbo"), 0);
    // Larger than the reads ahead in flight and kept, and small and odd sizes.
    const std::size_t sizes[] = {30'000'000, 0, 1, 31999, 32000, 32001, 3'000'000, 70'001};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      Names.push_back(u"file" + platform::FromUtf8(std::to_string(i)) + u".dll");
      const Bytes bytes = i == 0 ? NoisyBytes(sizes[i]) : PatternBytes(sizes[i], i + 1);
      ASSERT_EQ(0, StoreFile(document, Names.back(), bytes));
    }
  }
  static void TearDownTestSuite() {
    delete Dir;
    Names.clear();
  }

  static inline TempDir* Dir = nullptr;
  static inline std::vector<std::u16string> Names;
};

TEST_F(ReadAheadTest, StoredFilesReadTheSameThroughIt) {
  std::vector<std::u16string> order = Names;
  order.push_back(u"missing.dll");
  order.push_back(Names[0]);  // read again after the others
  const std::vector<StoredRead> direct = ReadAll(*Dir, order, false);
  EXPECT_EQ(30'000'000u, direct[0].Content.size());
  EXPECT_TRUE(direct == ReadAll(*Dir, order, true));
  // In the other order: the runs of pages start elsewhere.
  std::reverse(order.begin(), order.end());
  EXPECT_TRUE(ReadAll(*Dir, order, false) == ReadAll(*Dir, order, true));
}

// Last in the suite, as it damages the suite's database (ctest runs each
// test in a process of its own anyway).
TEST_F(ReadAheadTest, ZzADamagedRecordReadsAsWithoutIt) {
  {
    TDocFile document(PathIn(*Dir, u"db.dbo"), 0);
    ASSERT_EQ(0, PutRawRecord(document, *MakeStoredFileKey(0, Names[0], 500), Bytes(40000, 0x42)));
  }
  const std::vector<StoredRead> direct = ReadAll(*Dir, Names, false);
  EXPECT_NE(0, direct[0].Status);
  EXPECT_TRUE(direct == ReadAll(*Dir, Names, true));
}

}  // namespace
