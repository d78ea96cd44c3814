// Reading a stored file with its chunks decoded on every core gives exactly
// what the chunk-by-chunk reading gives: the same bytes in the stream, the
// same status and the same error text, in every way a stored file can end.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "ParallelChunkDecoder.h"
#include "StorageTestFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::u16string_view kName = u"prog.exe";

// What each case does to the document file after it is created.
using Damage = std::function<void(TDocFile&)>;

void StoreBytes(TDocFile& file, std::size_t size) {
  ASSERT_EQ(0, StoreFile(file, kName, PatternBytes(size, 7)));
}
RecordKey Chunk(std::uint32_t chunk) {
  return *MakeStoredFileKey(0, kName, chunk);
}

// chunks full chunks of the same record, written fast enough to pass the
// decoding window; chunk `shortAt` holds 100 bytes, if given.
void StoreManyChunks(TDocFile& file, std::uint32_t chunks, std::optional<std::uint32_t> shortAt) {
  const Bytes full = PatternBytes(kChunkSize, 5);
  std::uint32_t compressedSize = kChunkSize * 2;
  Bytes compressed(compressedSize);
  ASSERT_EQ(0, file.Compress(compressed, compressedSize, full));
  compressed.resize(compressedSize);
  for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
    ASSERT_EQ(0, PutRawRecord(file, Chunk(chunk), compressed));
  }
  if (shortAt) {
    ASSERT_EQ(0, PutRecord(file, Chunk(*shortAt), PatternBytes(100, 3)));
  }
}

const auto kWindow = static_cast<std::uint32_t>(DecodingWindow());

struct Case {
  const char* Name;
  Damage Write;
  std::int32_t Status;
};

const Case kCases[] = {
    {"0 bytes, one empty chunk", [](TDocFile& f) { StoreBytes(f, 0); }, 0},
    {"not stored", [](TDocFile&) {}, 0},
    {"31999 bytes", [](TDocFile& f) { StoreBytes(f, 31999); }, 0},
    {"32000 bytes", [](TDocFile& f) { StoreBytes(f, 32000); }, 0},
    {"32001 bytes", [](TDocFile& f) { StoreBytes(f, 32001); }, 0},
    {"64000 bytes", [](TDocFile& f) { StoreBytes(f, 64000); }, 0},
    {"3 MB and a bit", [](TDocFile& f) { StoreBytes(f, 3'000'123); }, 0},
    {"missing chunk in the middle",
     [](TDocFile& f) {
       StoreBytes(f, 200000);
       ASSERT_EQ(0, DeleteRecord(f, Chunk(3)));
     },
     0},
    {"damaged chunk in the middle",
     [](TDocFile& f) {
       StoreBytes(f, 200000);
       ASSERT_EQ(0, PutRawRecord(f, Chunk(2), Bytes{'j', 'u', 'n', 'k'}));
     },
     BZ_DATA_ERROR_MAGIC},
    {"damaged first chunk",
     [](TDocFile& f) {
       StoreBytes(f, 100000);
       ASSERT_EQ(0, PutRawRecord(f, Chunk(0), Bytes{}));
     },
     BZ_UNEXPECTED_EOF},
    {"chunk decompressing to 32001 bytes",
     [](TDocFile& f) {
       StoreBytes(f, 100000);
       ASSERT_EQ(0, PutRecord(f, Chunk(1), PatternBytes(32001, 3)));
     },
     BZ_OUTBUFF_FULL},
    {"short chunk in the middle ends the file",
     [](TDocFile& f) {
       StoreBytes(f, 200000);
       ASSERT_EQ(0, PutRecord(f, Chunk(2), PatternBytes(100, 3)));
     },
     0},
    {"damaged chunk after a short one is never reached",
     [](TDocFile& f) {
       StoreBytes(f, 200000);
       ASSERT_EQ(0, PutRecord(f, Chunk(1), PatternBytes(100, 3)));
       ASSERT_EQ(0, PutRawRecord(f, Chunk(3), Bytes{'x'}));
     },
     0},
    {"two damaged chunks: the first decides",
     [](TDocFile& f) {
       StoreBytes(f, 300000);
       ASSERT_EQ(0, PutRecord(f, Chunk(4), PatternBytes(32001, 3)));
       ASSERT_EQ(0, PutRawRecord(f, Chunk(7), Bytes{'x'}));
     },
     BZ_OUTBUFF_FULL},
    {"more chunks than the decoding window",
     [](TDocFile& f) { StoreManyChunks(f, kWindow + 40, std::nullopt); }, 0},
    {"short chunk beyond the decoding window",
     [](TDocFile& f) { StoreManyChunks(f, kWindow + 40, kWindow + 3); }, 0},
    {"short chunk at the end of the decoding window",
     [](TDocFile& f) { StoreManyChunks(f, kWindow + 40, kWindow - 1); }, 0},
    {"damaged chunk after a missing one is never reached",
     [](TDocFile& f) {
       StoreBytes(f, 200000);
       ASSERT_EQ(0, DeleteRecord(f, Chunk(2)));
       ASSERT_EQ(0, PutRawRecord(f, Chunk(4), Bytes{'x'}));
     },
     0},
};

struct ReadResult {
  std::int32_t Status;
  Bytes Stream;
  std::u16string ErrorText;
  std::int32_t HandleStatus;
};

// Reads kName with the given decoding through a fresh read-only handle whose
// error text already holds an earlier failure, into a stream that already
// holds `before`.
ReadResult Read(const std::u16string& path, ChunkDecoding decoding, const Bytes& before) {
  TDocFile file(path, DB_RDONLY);
  EXPECT_EQ(0, file.GetStatus());
  platform::MemoryStream stream;
  stream.Write(before.data(), before.size());
  file.ReadStoredFile(stream, std::u16string(40, u'x'), 0);  // leaves EINVAL and its text
  const std::int32_t status = file.ReadStoredFile(stream, kName, 0, decoding);
  return {status, StreamBytes(stream), file.GetErrorText(), file.GetStatus()};
}

// The path of a document file in dir written as the case says.
std::u16string WrittenCase(const TempDir& dir, const Case& c) {
  const std::u16string path = PathIn(dir, u"docs.dbo");
  std::unique_ptr<TDocFile> writer = CreateDocFile(path);
  EXPECT_EQ(0, writer->GetStatus());
  c.Write(*writer);
  return path;
}

// Runs check on a read-only handle on each case's document file.
void ForEachCase(const std::function<void(TDocFile&)>& check) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TempDir dir;
    TDocFile file(WrittenCase(dir, c), DB_RDONLY);
    check(file);
  }
}

TEST(ParallelReadTest, SameStreamStatusAndErrorTextAsChunkByChunk) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TempDir dir;
    const std::u16string path = WrittenCase(dir, c);
    for (const Bytes& before : {Bytes{}, PatternBytes(70000, 9)}) {
      const ReadResult sequential = Read(path, ChunkDecoding::Sequential, before);
      const ReadResult parallel = Read(path, ChunkDecoding::Parallel, before);
      EXPECT_EQ(c.Status, sequential.Status);
      EXPECT_EQ(sequential.Status, parallel.Status);
      EXPECT_EQ(sequential.HandleStatus, parallel.HandleStatus);
      EXPECT_TRUE(sequential.Stream == parallel.Stream)
          << sequential.Stream.size() << " bytes against " << parallel.Stream.size();
      EXPECT_EQ(platform::ToUtf8(sequential.ErrorText), platform::ToUtf8(parallel.ErrorText));
    }
  }
}

// What the decoding tells of as it goes is exactly what the stream keeps, in
// order, however the file ends.
TEST(ParallelReadTest, DecodedBytesAreToldInOrderAsTheStreamKeepsThem) {
  ForEachCase([](TDocFile& file) {
    StoredRecords records;
    file.ReadStoredRecords(kName, 0, records);
    platform::MemoryStream stream;
    Bytes told;
    DecodeRecords(records, stream, [&told](std::span<const std::uint8_t> bytes) {
      told.insert(told.end(), bytes.begin(), bytes.end());
    });
    EXPECT_TRUE(told == StreamBytes(stream))
        << told.size() << " bytes told of, the stream holds " << stream.Size();
  });
}

// Records handed over one by one while the earlier ones decode, as the handle
// reads them, end as decoding them all at once ends.
TEST(ParallelReadTest, RecordsDecodeAsTheyArrive) {
  ForEachCase([](TDocFile& file) {
    StoredRecords records;
    file.ReadStoredRecords(kName, 0, records);
    platform::MemoryStream whole;
    const StoredDecoding expected = DecodeRecords(records, whole);
    platform::MemoryStream stream;
    ParallelChunkDecoder decoder(stream);
    for (const Bytes& record : records.Chunks) {
      decoder.Add(record);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const StoredDecoding decoding = decoder.Finish();
    EXPECT_EQ(expected.Failure, decoding.Failure);
    EXPECT_EQ(expected.ShortChunk, decoding.ShortChunk);
    EXPECT_TRUE(StreamBytes(whole) == StreamBytes(stream))
        << stream.Size() << " bytes against " << whole.Size();
  });
}

// A decoding given up before it finished (the read failed, or the database
// changed) ends without decoding the rest; what the stream holds by then is
// whole chunks from the start.
TEST(ParallelReadTest, ADecodingGivenUpEndsEarly) {
  const TempDir dir;
  std::unique_ptr<TDocFile> writer = CreateDocFile(PathIn(dir, u"docs.dbo"));
  StoreManyChunks(*writer, kWindow * 4, std::nullopt);
  StoredRecords records;
  writer->ReadStoredRecords(kName, 0, records);
  ASSERT_EQ(kWindow * 4, records.Chunks.size());
  const Bytes full = PatternBytes(kChunkSize, 5);
  platform::MemoryStream stream;
  {
    ParallelChunkDecoder decoder(stream);
    for (const Bytes& record : records.Chunks) decoder.Add(record);
  }
  ASSERT_EQ(0u, stream.Size() % kChunkSize);
  for (std::size_t at = 0; at < stream.Size(); at += kChunkSize) {
    ASSERT_TRUE(std::equal(full.begin(), full.end(), stream.Data().begin() + at)) << at;
  }
}

// A bounded read keeps at most its records, tells whether another follows
// without keeping it, and decodes what it kept as the unbounded read would.
TEST(ParallelReadTest, ABoundedReadKeepsItsMostRecordsAndSeesWhetherMoreFollow) {
  ForEachCase([](TDocFile& file) {
    StoredRecords all;
    file.ReadStoredRecords(kName, 0, all);
    const std::size_t count = all.Chunks.size();
    for (const std::size_t most : {count + 1, count, count > 0 ? count - 1 : 0}) {
      SCOPED_TRACE("at most " + std::to_string(most));
      StoredRecords bounded;
      const std::int32_t status = file.ReadStoredRecords(kName, 0, bounded, most);
      ASSERT_EQ(std::min(count, most), bounded.Chunks.size());
      EXPECT_TRUE(std::equal(bounded.Chunks.begin(), bounded.Chunks.end(), all.Chunks.begin()));
      EXPECT_EQ(most < count, bounded.MoreFollow);
      if (most >= count) {
        EXPECT_EQ(status, file.ReadStoredRecords(kName, 0, all));
        EXPECT_EQ(all.AtEnd.ErrorText, bounded.AtEnd.ErrorText);
      } else {
        EXPECT_EQ(0, status);
      }
    }
  });
}

// A record stored in more bytes than bzip2 makes of a chunk is never handed
// over to a bounded read: the read fails there, or it counts as one more.
TEST(ParallelReadTest, ABoundedReadRefusesARecordLargerThanAChunkCanBe) {
  const TempDir dir;
  const std::u16string path = PathIn(dir, u"docs.dbo");
  {
    std::unique_ptr<TDocFile> writer = CreateDocFile(path);
    StoreBytes(*writer, 64000);
    Bytes large;
    std::uint32_t size = kChunkSize * 2;
    large.resize(size);
    ASSERT_EQ(0, writer->Compress(large, size, PatternBytes(kChunkSize, 4)));
    large.resize(size);
    large.resize(kLargestStoredChunk + 1, 0);  // trailing bytes bzip2 would not look at
    ASSERT_EQ(0, PutRawRecord(*writer, Chunk(1), large));
  }
  TDocFile file(path, DB_RDONLY);
  StoredRecords records;
  EXPECT_EQ(kStatusBufferSmall, file.ReadStoredRecords(kName, 0, records, 5));
  EXPECT_EQ(1u, records.Chunks.size());
  EXPECT_FALSE(records.MoreFollow);
  EXPECT_EQ(0, file.ReadStoredRecords(kName, 0, records, 1));
  EXPECT_EQ(1u, records.Chunks.size());
  EXPECT_TRUE(records.MoreFollow);
}

TEST(ParallelReadTest, RefusalsAreTheSame) {
  TempDir dir;
  const std::u16string path = PathIn(dir, u"missing.dbo");
  for (const ChunkDecoding decoding : {ChunkDecoding::Sequential, ChunkDecoding::Parallel}) {
    TDocFile notOpen(path, DB_RDONLY);
    platform::MemoryStream stream;
    EXPECT_EQ(EINVAL, notOpen.ReadStoredFile(stream, kName, 0, decoding));
    EXPECT_EQ(u"ReadStoredFile: The database is not open.", Detail(notOpen.GetErrorText()));
    EXPECT_EQ(0u, stream.Size());
  }
}

TEST(ParallelReadTest, MultiMegabyteFileReadsBackWhole) {
  TempDir dir;
  const std::u16string path = PathIn(dir, u"docs.dbo");
  const Bytes content = PatternBytes(5'000'000, 11);
  {
    std::unique_ptr<TDocFile> writer = CreateDocFile(path);
    ASSERT_EQ(0, StoreFile(*writer, kName, content));
  }
  TDocFile file(path, DB_RDONLY);
  platform::MemoryStream stream;
  ASSERT_EQ(0, file.ReadStoredFile(stream, kName, 0));
  EXPECT_TRUE(StreamBytes(stream) == content);
  EXPECT_EQ(content.size(), stream.GetPosition());
}

}  // namespace
