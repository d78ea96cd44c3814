/*
 * Exercises TDocFile on databases built by the fixture helpers. Each test writes through Writer,
 * then Reopen closes it and opens the path read-only as Reader, so each read goes through a fresh
 * handle and its constructor's descriptor read. The cases cover round trips across chunk
 * boundaries, name matching and its length limit, owner ids, listing and describing, damaged
 * chunks, descriptor choice and copy, and files that fail to open or are cut short.
 */
#include "Docfile.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "Addf.h"
#include "StorageTestFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class DocFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Path = PathIn(Dir, u"docs.dbo");
    Writer = CreateDocFile(Path);
    ASSERT_EQ(0, Writer->GetStatus());
  }

  // ASSERT_EQ inside a helper returns only from the helper, so a failed store is reported but the
  // calling test runs on.
  void Store(std::u16string_view name, const Bytes& bytes, std::int32_t id = 0) {
    ASSERT_EQ(0, StoreFile(*Writer, name, bytes, id)) << platform::ToUtf8(Writer->GetErrorText());
  }

  // Closes the writer and opens the file read-only, as the programs do.
  TDocFile& Reopen() {
    // The writer is closed before the read-only open, so the reader is the only handle on the
    // file.
    Writer.reset();
    Reader = std::make_unique<TDocFile>(Path, DB_RDONLY);
    EXPECT_EQ(0, Reader->GetStatus()) << platform::ToUtf8(Reader->GetErrorText());
    return *Reader;
  }

  TempDir Dir;
  std::u16string Path;
  std::unique_ptr<TDocFile> Writer;
  std::unique_ptr<TDocFile> Reader;
};

TEST_F(DocFileTest, StoredFilesReadBackWhole) {
  // The sizes sit around the 32000-byte chunk: 0 is one empty chunk, 31999 one short chunk, 32000
  // one full chunk then a not-found read, 32001 a full chunk plus one byte, 96001 three full
  // chunks plus one byte.
  const std::size_t sizes[] = {0, 1, 31999, 32000, 32001, 64000, 96001};
  for (const std::size_t size : sizes) {
    Store(u"file" + platform::FromUtf8(std::to_string(size)), PatternBytes(size, size));
  }
  TDocFile& file = Reopen();
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    platform::MemoryStream stream;
    EXPECT_EQ(0,
              file.ReadStoredFile(stream, u"file" + platform::FromUtf8(std::to_string(size)), 0));
    EXPECT_EQ(PatternBytes(size, size), StreamBytes(stream));
    // Status 0 here shows the not-found at the end of the chunks was not left as the handle's
    // status.
    EXPECT_EQ(0, file.GetStatus());
  }
}

TEST_F(DocFileTest, NamesAreFoundInLowerCaseOfLatinLettersOnly) {
  Store(u"Lumb.Loader.exe", PatternBytes(10, 1));
  Store(u"Ошибка.dll", PatternBytes(10, 2));
  TDocFile& file = Reopen();
  struct Case {
    std::u16string Name;
    bool Found;
  };
  // Case differences in A to Z still find the file, while other letters must match exactly; a name
  // that is not found still gives status 0 and an empty stream.
  const Case cases[] = {
      {u"lumb.loader.exe", true}, {u"LUMB.LOADER.EXE", true}, {u"Ошибка.DLL", true},
      {u"ошибка.dll", false},  // capitals outside A to Z must match as stored
      {u"lumb.loader", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Name));
    platform::MemoryStream stream;
    EXPECT_EQ(0, file.ReadStoredFile(stream, c.Name, 0));
    EXPECT_EQ(c.Found ? 10u : 0u, stream.Size());
  }
}

TEST_F(DocFileTest, OwnerIdSeparatesStoredFiles) {
  Store(u"a.dll", PatternBytes(5, 1), 0);
  Store(u"a.dll", PatternBytes(7, 2), 1);
  TDocFile& file = Reopen();
  platform::MemoryStream stream;
  // The same name under owners 0 and 1 names two files; id 1 returns the 7-byte one.
  EXPECT_EQ(0, file.ReadStoredFile(stream, u"a.dll", 1));
  EXPECT_EQ(PatternBytes(7, 2), StreamBytes(stream));
}

TEST_F(DocFileTest, NameLengthsAtTheLimit) {
  const std::u16string name31(31, u'q');
  Store(std::u16string(30, u'q'), PatternBytes(30, 30));
  Store(name31, PatternBytes(31, 31));
  TDocFile& file = Reopen();
  struct Case {
    std::size_t Length;
    std::int32_t Status;
    std::size_t Size;
  };
  // 32 units are refused rather than cut: cut, they would find the 31-unit file.
  for (const Case c : {Case{30, 0, 30}, Case{31, 0, 31}, Case{32, EINVAL, 0}}) {
    SCOPED_TRACE(c.Length);
    platform::MemoryStream stream;
    EXPECT_EQ(c.Status, file.ReadStoredFile(stream, std::u16string(c.Length, u'q'), 0));
    EXPECT_EQ(c.Size, stream.Size());
  }
  EXPECT_EQ(u"ReadStoredFile: The stored file name is longer than 31 characters.",
            Detail(file.GetErrorText()));
  EXPECT_NE(std::u16string::npos, file.GetErrorText().find(u" ( 22 )\n"));
}

TEST_F(DocFileTest, ListsEveryNameOnceAndWholeInKeyOrder) {
  const std::u16string names[] = {u"b.dll",
                                  std::u16string(27, u'n'),
                                  std::u16string(28, u'n') + u"",
                                  std::u16string(30, u'p'),
                                  std::u16string(31, u'z'),
                                  u"a.exe"};
  // 70000 bytes make three chunks per name, so the listing must skip chunks 1 and 2 to report each
  // name once; the 27 to 31 unit names check that long names come back whole.
  for (const std::u16string& name : names) Store(name, PatternBytes(70000, name.size()));
  // Records next to them that are not stored files of owner 0.
  Store(u"other.dll", PatternBytes(10), 1);
  ASSERT_EQ(0, StoreDescriptor(*Writer, DescriptorRecord{}, 1));
  RecordKey foreign = *MakeStoredFileKey(0, u"c.dll", 0);
  foreign.SetTag(u"FLD");
  ASSERT_EQ(0, PutRecord(*Writer, foreign, PatternBytes(10)));
  TDocFile& file = Reopen();

  // The list starts with an entry, so the test sees names appended after it rather than a replaced
  // vector.
  std::vector<std::u16string> listed{u"kept"};
  EXPECT_EQ(0, file.ListStoredFiles(listed));
  std::vector<std::u16string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  expected.insert(expected.begin(), u"kept");
  EXPECT_EQ(expected, listed);
}

TEST_F(DocFileTest, ListOfAFileWithoutStoredFilesIsEmpty) {
  ASSERT_EQ(0, StoreDescriptor(*Writer, DescriptorRecord{}, 1));
  TDocFile& file = Reopen();
  std::vector<std::u16string> listed;
  // A descriptor alone leaves the listing empty with status 0.
  EXPECT_EQ(0, file.ListStoredFiles(listed));
  EXPECT_TRUE(listed.empty());
}

TEST_F(DocFileTest, DescribeStoredFilesGivesSizeAndChunks) {
  Store(u"empty.dll", {});
  Store(u"full.dll", PatternBytes(64000));
  Store(u"part.dll", PatternBytes(64001));
  TDocFile& file = Reopen();
  std::vector<StoredFileInfo> files;
  ASSERT_EQ(0, file.DescribeStoredFiles(files));
  ASSERT_EQ(3u, files.size());
  EXPECT_EQ(u"empty.dll", files[0].Name);
  EXPECT_EQ(0u, files[0].Size);
  // An empty stored file still has one zero-byte chunk; 64000 bytes fill two chunks, and 64001
  // need a third holding one byte.
  EXPECT_EQ(1u, files[0].Chunks);
  EXPECT_EQ(64000u, files[1].Size);
  EXPECT_EQ(2u, files[1].Chunks);
  EXPECT_EQ(64001u, files[2].Size);
  EXPECT_EQ(3u, files[2].Chunks);
}

// A three-chunk file whose chunk 1 is replaced by what each case writes.
TEST_F(DocFileTest, DamagedOrMissingMiddleChunk) {
  struct Case {
    const char* Name;
    std::optional<Bytes> RawChunk;  // nothing: chunk 1 deleted
    bool CompressRaw;
    std::int32_t Status;
  };
  // 80000 bytes are chunks of 32000, 32000 and 16000. A missing chunk 1 looks like the file's end,
  // so the status is 0; the other cases fail with the bzip2 status of decoding chunk 1, the last
  // because it decodes to more than a chunk holds.
  const Case cases[] = {
      {"missing chunk ends the file", std::nullopt, false, 0},
      {"not bzip2 data", Bytes{'j', 'u', 'n', 'k'}, false, BZ_DATA_ERROR_MAGIC},
      {"empty record", Bytes{}, false, BZ_UNEXPECTED_EOF},
      {"decompresses to 32001 bytes", PatternBytes(32001), true, BZ_OUTBUFF_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case rebuilds the file through a new writer, and Reader is dropped at the end of the
    // case so no handle stays open on the path.
    Writer = CreateDocFile(Path);
    Store(u"prog.exe", PatternBytes(80000));
    const RecordKey chunk1 = *MakeStoredFileKey(0, u"prog.exe", 1);
    if (!c.RawChunk) {
      ASSERT_EQ(0, DeleteRecord(*Writer, chunk1));
    } else if (c.CompressRaw) {
      ASSERT_EQ(0, PutRecord(*Writer, chunk1, *c.RawChunk));
    } else {
      ASSERT_EQ(0, PutRawRecord(*Writer, chunk1, *c.RawChunk));
    }
    TDocFile& file = Reopen();
    platform::MemoryStream stream;
    EXPECT_EQ(c.Status, file.ReadStoredFile(stream, u"prog.exe", 0));
    // The stream holds the chunks before the bad one.
    const Bytes all = PatternBytes(80000);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 32000), StreamBytes(stream));
    if (c.Status != 0) {
      EXPECT_EQ(u"Dc: Compress error.", Detail(file.GetErrorText()));
    }
    Reader.reset();
  }
}

TEST_F(DocFileTest, ListingStopsAtADamagedRecord) {
  Store(u"a.dll", PatternBytes(10));
  // The raw record "x" stands as chunk 0 of b.dll; the listing fails decoding it, keeps a.dll and
  // never reaches c.dll.
  ASSERT_EQ(0, PutRawRecord(*Writer, *MakeStoredFileKey(0, u"b.dll", 0), Bytes{'x'}));
  Store(u"c.dll", PatternBytes(10));
  TDocFile& file = Reopen();
  std::vector<std::u16string> listed;
  EXPECT_EQ(BZ_DATA_ERROR_MAGIC, file.ListStoredFiles(listed));
  EXPECT_EQ(std::vector<std::u16string>{u"a.dll"}, listed);
}

TEST_F(DocFileTest, ListingRefusesAFoundKeyLongerThanEightyBytes) {
  Store(u"a.dll", PatternBytes(10));
  RecordKey::Bytes key = MakeStoredFileKey(0, u"b.dll", 0)->Encode();
  Bytes longKey(key.begin(), key.end());
  longKey.push_back(0);
  ASSERT_EQ(0, PutRecord(*Writer, RecordKey{}, {}));  // an unrelated record at the front
  // This key is one byte longer than a RecordKey encoding, too long for the cursor's key buffer,
  // so the listing fails with kStatusBufferSmall and that code's text.
  ASSERT_EQ(0, Writer->Put(longKey, Bytes{'x'}));
  TDocFile& file = Reopen();
  std::vector<std::u16string> listed;
  EXPECT_EQ(kStatusBufferSmall, file.ListStoredFiles(listed));
  EXPECT_EQ(std::vector<std::u16string>{u"a.dll"}, listed);
  EXPECT_EQ(u"Dbc::get: User memory too small for return.", Detail(file.GetErrorText()));
}

DescriptorRecord DescriptorOfGroup(std::int32_t group) {
  DescriptorRecord record;
  record.SetGroup(group);
  return record;
}

TEST_F(DocFileTest, DescriptorTakenFromChunkOneElseChunkZero) {
  struct Case {
    const char* Name;
    std::optional<std::int32_t> Chunk1Group;
    std::optional<std::int32_t> Chunk0Group;
    std::int32_t Expected;
  };
  // Chunk 1 wins when both exist; with neither, the group reads 0.
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, 0},
      {"chunk 0 only", std::nullopt, 3, 3},
      {"chunk 1 only", 1, std::nullopt, 1},
      {"both", 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Closed first: on Windows an open file removed goes only when it closes,
    // which would take the new file of that name with it.
    Writer.reset();
    std::filesystem::remove(platform::ToPath(Path));
    Writer = CreateDocFile(Path);
    if (c.Chunk1Group) {
      ASSERT_EQ(0, StoreDescriptor(*Writer, DescriptorOfGroup(*c.Chunk1Group), 1));
    }
    if (c.Chunk0Group) {
      ASSERT_EQ(0, StoreDescriptor(*Writer, DescriptorOfGroup(*c.Chunk0Group), 0));
    }
    TDocFile& file = Reopen();
    DescriptorRecord copy;
    // Filling with 0x55 first shows that CopyDescriptor writes every byte of the target.
    copy.Bytes.fill(0x55);
    file.CopyDescriptor(copy);
    EXPECT_EQ(c.Expected, copy.Group());
    if (!c.Chunk0Group && !c.Chunk1Group) {
      EXPECT_TRUE(std::all_of(copy.Bytes.begin(), copy.Bytes.end(), [](auto b) { return b == 0; }));
      // The status is 0, yet the error text of the last not-found read remains.
      EXPECT_EQ(u"Dbc::get: Key not found (EOF).", Detail(file.GetErrorText()));
    }
    Reader.reset();
  }
}

TEST_F(DocFileTest, CopyDropsTheHiddenFieldAndBytesAfterATextNul) {
  DescriptorRecord record = DescriptorOfGroup(1);
  // The hidden field, filled with 0x41 here, must come back zero.
  std::fill_n(record.Bytes.begin() + kDescriptorHiddenOffset, kDescriptorHiddenWidth, 0x41);
  // First text field: "ab", NUL, then leftover bytes.
  const std::uint8_t text[] = {'a', 0, 'b', 0, 0, 0, 'x', 0, 'y', 0};
  std::copy(std::begin(text), std::end(text), record.Bytes.begin());
  record.Bytes[31999] = 0x77;
  ASSERT_EQ(0, StoreDescriptor(*Writer, record, 1));
  TDocFile& file = Reopen();
  DescriptorRecord copy;
  file.CopyDescriptor(copy);
  EXPECT_TRUE(std::all_of(copy.Bytes.begin() + kDescriptorHiddenOffset,
                          copy.Bytes.begin() + kDescriptorHiddenOffset + kDescriptorHiddenWidth,
                          [](auto b) { return b == 0; }));
  // Bytes 0 to 3 are the UTF-16 units of "ab" and bytes 4 to 5 its NUL; bytes 6 and 8 after the
  // NUL must read zero, while the last byte, 31999, is copied.
  EXPECT_EQ('b', copy.Bytes[2]);
  EXPECT_EQ(0, copy.Bytes[6]);
  EXPECT_EQ(0, copy.Bytes[8]);
  EXPECT_EQ(0x77, copy.Bytes[31999]);
  EXPECT_EQ(1, copy.Group());
}

TEST_F(DocFileTest, ShortDescriptorFillsOnlyItsBytes) {
  Bytes content(1068, 0);
  // The record is only 1068 bytes, yet byte 1064 set to 1 reads back as group 1.
  content[1064] = 1;
  ASSERT_EQ(0, PutRecord(*Writer, MakeDescriptorKey(1), content));
  TDocFile& file = Reopen();
  DescriptorRecord copy;
  file.CopyDescriptor(copy);
  EXPECT_EQ(1, copy.Group());
}

TEST_F(DocFileTest, DescriptorOverThirtyTwoThousandBytesFailsTheFile) {
  // A descriptor that decompresses to 32001 bytes does not fit, so the constructor ends with
  // BZ_OUTBUFF_FULL and the "Dc: " text.
  ASSERT_EQ(0, PutRecord(*Writer, MakeDescriptorKey(1), PatternBytes(32001)));
  Writer.reset();
  TDocFile file(Path, DB_RDONLY);
  EXPECT_EQ(BZ_OUTBUFF_FULL, file.GetStatus());
  EXPECT_EQ(u"Dc: Compress error.", Detail(file.GetErrorText()));
}

TEST_F(DocFileTest, FailedOpenRefusesReadsAndCopiesZeros) {
  // A missing path fails the open with ENOENT; Key is never created, so reads are refused with
  // EINVAL and the copy is all zeros.
  TDocFile file(PathIn(Dir, u"missing.dbo"), DB_RDONLY);
  EXPECT_EQ(ENOENT, file.GetStatus());
  platform::MemoryStream stream;
  EXPECT_EQ(EINVAL, file.ReadStoredFile(stream, u"a.dll", 0));
  std::vector<std::u16string> listed;
  EXPECT_EQ(EINVAL, file.ListStoredFiles(listed));
  DescriptorRecord copy;
  copy.Bytes.fill(1);
  file.CopyDescriptor(copy);
  EXPECT_EQ(0, copy.Group());
}

// Truncated at several points, the file either fails to open or fails its
// reads with a status and a text; it never crashes or hangs.
TEST_F(DocFileTest, TruncatedFileGivesAStatus) {
  Store(u"big.exe", PatternBytes(400000));
  ASSERT_EQ(0, StoreDescriptor(*Writer, DescriptorOfGroup(1), 1));
  Writer.reset();
  const Bytes whole = FileBytes(platform::ToPath(Path));
  ASSERT_GT(whole.size(), 4u * 32768u);
  // The cuts fall inside the first 32768 bytes, exactly at 32768, one byte past it, halfway, and
  // one byte short of the end.
  for (const std::size_t size : {std::size_t{100}, std::size_t{32768}, std::size_t{32769},
                                 whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(size);
    WriteFileBytes(platform::ToPath(Path),
                   std::string_view(reinterpret_cast<const char*>(whole.data()), size));
    TDocFile file(Path, DB_RDONLY);
    std::int32_t status = file.GetStatus();
    if (status == 0) {
      platform::MemoryStream stream;
      std::vector<std::u16string> listed;
      const std::int32_t listStatus = file.ListStoredFiles(listed);
      status = file.ReadStoredFile(stream, u"big.exe", 0);
      // The listing's status counts only when the read itself reported success.
      if (status == 0) status = listStatus;
      if (status == 0) {
        EXPECT_NE(400000u, stream.Size());
      }
    }
    EXPECT_NE(0, status);
    EXPECT_FALSE(Detail(file.GetErrorText()).empty());
  }
}

}  // namespace
