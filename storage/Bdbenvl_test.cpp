/*
 * Tests for TBdbEnvl: error texts and their table, code-page conversion, failed opens, cursor
 * reads around an 80-byte key buffer, a file with keys out of order, bzip2 status mapping, library
 * exceptions, and Flush. Records are written with PutRawRecord as bzip2 streams made by
 * Compressed, so that the reads, which decompress, return the plain text. Many tests run a table
 * of cases through one handle, with SCOPED_TRACE naming the failing case. Helpers such as TempDir,
 * PathIn, Detail and PatternBytes come from the fixture headers.
 */
#include "Bdbenvl.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "StorageTestFixtures.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The output room is the content plus 1% plus 600 bytes, the bzip2 worst-case bound: 1000 bytes
// get 1000 + 10 + 600 = 1610.
Bytes Compressed(const Bytes& content) {
  Bytes out(content.size() + content.size() / 100 + 600);
  auto size = static_cast<unsigned int>(out.size());
  // Block size 9, verbosity 0 and work factor 30 are the library's parameters. For empty content
  // out's pointer is passed with length 0, so the source pointer is never that of the empty
  // vector.
  EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                            const_cast<char*>(reinterpret_cast<const char*>(
                                                content.empty() ? out.data() : content.data())),
                                            static_cast<unsigned int>(content.size()), 9, 0, 30));
  // Shrinks to the stream's real size, which the call wrote back into size.
  out.resize(size);
  return out;
}

Bytes BytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Every case starts from a buffer holding "old", so a passing case proves DescribeError overwrote
// it and returned that same buffer.
TEST(DescribeErrorTest, TableTexts) {
  struct Case {
    std::int32_t Code;
    bool CompressFailed;
    std::u16string_view Expected;
  };
  const Case cases[] = {
      {-30988, false, u"Key not found (EOF)."},
      {-30999, false, u"User memory too small for return."},
      {-30998, false, u"\"Null\" return from 2ndary callbk."},
      {-30996, false, u"Key/data deleted or never created."},
      {-30995, false, u"The key already exists."},
      {-30971, false, u"Environment version mismatch."},
      {-30889, false, u"Child commit where parent didn't know it was a parent."},
      {-30885, false, u"DB->verify cannot proceed."},
      // Gaps and codes of other sources.
      {-31000, false, u"Unknown error."},
      {-30970, false, u"Unknown error."},
      {-30900, false, u"Unknown error."},
      {-30884, false, u"Unknown error."},
      {-1001, false, u"Unknown error."},
      {-8, false, u"Unknown error."},
      {0, false, u"Unknown error."},
      {2, false, u"Unknown error."},
      // compressFailed wins over every code, 0 included.
      {0, true, u"Compress error."},
      {-30988, true, u"Compress error."},
  };
  TBdbEnvl handle(std::nullopt, DB_CREATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    std::u16string buffer = u"old";
    EXPECT_EQ(c.Expected, handle.DescribeError(buffer, c.Code, c.CompressFailed));
    EXPECT_EQ(c.Expected, buffer);
  }
}

// Covers the first line "Error File <name> ( <code> )" and the second line, prefix plus detail,
// and that Status takes the reported code.
TEST(ReportErrorTest, BuildsTwoLines) {
  struct Case {
    std::optional<std::u16string> FileName;
    std::u16string_view Text;
    std::int32_t Code;
    std::u16string_view Prefix;
    bool CompressFailed;
    std::u16string_view Expected;
  };
  const Case cases[] = {
      {u"a.dbo", u"", -30988, u"Dbc::get: ", false,
       u"Error File a.dbo ( -30988 )\nDbc::get: Key not found (EOF)."},
      // A text of its own never consults the table.
      {u"a.dbo", u"own text", -30988, u"", false, u"Error File a.dbo ( -30988 )\nown text"},
      {u"a.dbo", u"", -5, u"Dc: ", true, u"Error File a.dbo ( -5 )\nDc: Compress error."},
      {u"a.dbo", u"", 22, u"", false, u"Error File a.dbo ( 22 )\nUnknown error."},
      {std::nullopt, u"", -1001, u"x: ", false, u"Error File  ( -1001 )\nx: Unknown error."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    // Construct on a missing file, so that the handle keeps that name.
    TBdbEnvl handle(c.FileName ? std::optional(PathIn(dir, *c.FileName)) : std::nullopt,
                    c.FileName ? DB_RDONLY : DB_CREATE);
    // "Error File " is 11 characters, so the short name in Expected, e.g. the 5 characters of
    // a.dbo, is swapped for the full path the handle was given.
    const std::u16string expected =
        c.FileName
            ? std::u16string(c.Expected).replace(11, c.FileName->size(), PathIn(dir, *c.FileName))
            : std::u16string(c.Expected);
    EXPECT_EQ(expected, handle.ReportError(c.Text, c.Code, c.Prefix, c.CompressFailed));
    EXPECT_EQ(expected, handle.GetErrorText());
    EXPECT_EQ(c.Code, handle.GetStatus());
  }
}

TEST(ToAnsiTest, ConvertsThroughTheNarrowEncoding) {
  struct Case {
    std::u16string_view Wide;
    std::string_view Narrow;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Lumb.Loader.exe", "Lumb.Loader.exe"},
      {u"Ошибка", "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.Narrow), ToAnsi(c.Wide, 0));
    EXPECT_EQ(std::u16string(c.Wide), FromAnsi(c.Narrow, 0));
  }
  // Invalid input is replaced, as the system converter does, not refused.
  EXPECT_EQ(u"a\uFFFDb", FromAnsi("a\xFF"
                                  "b",
                                  0));
  // Code page 1251 is one this build does not know, so both directions return nothing rather than
  // a guess.
  EXPECT_EQ(std::nullopt, ToAnsi(u"a", 1251));
  EXPECT_EQ(std::nullopt, FromAnsi("a", 1251));
}

TEST(OpenTest, FailuresLeaveTheHandleFailedAndTheFileAsItWas) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "text.dbo", std::string(8192, 'x'));
  WriteFileBytes(dir.Path() / "empty.dbo", "");
  struct Case {
    std::u16string Name;
    std::uint32_t Flags;
    // Text and empty files fail with a code the library chooses, so those cases only check that
    // the status is not 0.
    std::int32_t ExpectedStatus;  // 0: any failure
  };
  // The name with an embedded NUL must fail with EINVAL as a whole; it is not cut at the NUL into
  // ok.dbo, which the final check proves was never created.
  const Case cases[] = {
      {u"missing.dbo", 0, ENOENT},  {u"missing.dbo", DB_RDONLY, ENOENT},
      {u"text.dbo", 0, 0},          {u"text.dbo", DB_RDONLY, 0},
      {u"empty.dbo", DB_RDONLY, 0}, {std::u16string(u"ok.dbo\0.dbo", 11), DB_CREATE, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Name));
    const std::u16string path = PathIn(dir, c.Name);
    const bool existed = std::filesystem::exists(platform::ToPath(path));
    // The bytes are kept so that a failed open, even with DB_CREATE or write access, is shown to
    // leave an existing file unchanged.
    const Bytes before = existed ? FileBytes(platform::ToPath(path)) : Bytes();
    {
      TBdbEnvl handle(path, c.Flags);
      if (c.ExpectedStatus != 0) {
        EXPECT_EQ(c.ExpectedStatus, handle.GetStatus());
      } else {
        EXPECT_NE(0, handle.GetStatus());
      }
      const std::u16string firstLine = u"Error File " + path + u" ( ";
      EXPECT_EQ(firstLine, handle.GetErrorText().substr(0, firstLine.size()));
      EXPECT_FALSE(Detail(handle.GetErrorText()).empty());
      // A failed handle refuses reads instead of touching a missing cursor.
      Bytes key(80), out(10);
      std::uint32_t keyLen = 80, outLen = 10;
      // Both reads go to RefuseNotOpen, which is why the status is EINVAL whatever the open failed
      // with.
      EXPECT_EQ(EINVAL, handle.GetExact(key, out, keyLen, outLen));
      EXPECT_EQ(EINVAL, handle.GetNextAfter(key, out, keyLen, outLen));
    }
    // Checked after the handle's scope ends, so its destructor did not create or remove the file
    // either.
    EXPECT_EQ(existed, std::filesystem::exists(platform::ToPath(path)));
    if (existed) {
      EXPECT_EQ(before, FileBytes(platform::ToPath(path)));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "ok.dbo"));
}

TEST(OpenTest, MissingFileTextCarriesTheLibraryMessage) {
  TempDir dir;
  TBdbEnvl handle(PathIn(dir, u"missing.dbo"), DB_RDONLY);
  EXPECT_EQ(ENOENT, handle.GetStatus());
  const std::u16string detail = Detail(handle.GetErrorText());
  // The detail comes from the library's exception message, not from the table, which has no text
  // for ENOENT.
  EXPECT_NE(std::u16string::npos, detail.find(u"No such file or directory"))
      << platform::ToUtf8(detail);
}

// Keys of 79, 80 and 81 bytes around a read buffer of 80: P, P+01, P+01+00, P+02.
class CursorReadTest : public ::testing::Test {
 protected:
  // Bytewise Btree order puts the keys as A < B < C < D, since a key sorts before any longer key
  // it begins. Only C, 81 bytes, does not fit an 80-byte buffer.
  void SetUp() override {
    const Bytes prefix(79, 'k');
    KeyA = prefix;
    KeyB = prefix;
    KeyB.push_back(1);
    KeyC = KeyB;
    KeyC.push_back(0);
    KeyD = prefix;
    KeyD.push_back(2);
    Handle = std::make_unique<TBdbEnvl>(PathIn(Dir, u"keys.db"), DB_CREATE);
    ASSERT_EQ(0, Handle->GetStatus());
    for (const auto& [key, data] : {std::pair{KeyA, "A"}, {KeyB, "B"}, {KeyC, "C"}, {KeyD, "D"}}) {
      ASSERT_EQ(0, PutRawRecord(*Handle, key, Compressed(BytesOf(data))));
    }
  }

  TempDir Dir;
  Bytes KeyA, KeyB, KeyC, KeyD;
  std::unique_ptr<TBdbEnvl> Handle;
};

TEST_F(CursorReadTest, GetNextAfter) {
  Bytes shortKey(KeyA.begin(), KeyA.end() - 1);
  Bytes betweenAB = KeyA;
  betweenAB.push_back(0);
  struct Case {
    const char* Name;
    Bytes Search;
    std::size_t BufferSize;
    std::int32_t Status;
    Bytes FoundKey;
    std::string_view Data;
  };
  // The 78-byte shortKey lands on A; betweenAB, which is A plus a zero byte, is missing and lands
  // on B. Searching after B reaches C, which is refused in 80 bytes but read in 81. After D there
  // is nothing.
  const Case cases[] = {
      {"below the first key", shortKey, 80, 0, KeyA, "A"},
      {"79-byte key that exists", KeyA, 80, 0, KeyB, "B"},
      {"missing key between", betweenAB, 80, 0, KeyB, "B"},
      {"next key of 81 bytes in 80", KeyB, 80, kStatusBufferSmall, {}, ""},
      {"next key of 81 bytes in 81", KeyB, 81, 0, KeyC, "C"},
      {"81-byte key that exists", KeyC, 81, 0, KeyD, "D"},
      {"past the last key", KeyD, 80, kStatusNotFound, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes key = c.Search;
    // Padding beyond the search key with 0xEE shows that only keyLen bytes count as the key, and
    // lets the refused cases prove the padding was not written.
    key.resize(c.BufferSize, 0xEE);
    Bytes out(8, 0xAA);
    auto keyLen = static_cast<std::uint32_t>(c.Search.size());
    std::uint32_t outLen = 8;
    EXPECT_EQ(c.Status, Handle->GetNextAfter(key, out, keyLen, outLen));
    EXPECT_EQ(c.Status, Handle->GetStatus());
    if (c.Status == 0) {
      ASSERT_EQ(c.FoundKey.size(), keyLen);
      EXPECT_TRUE(std::equal(c.FoundKey.begin(), c.FoundKey.end(), key.begin()));
      // outLen is the decompressed length, 1 for each one-letter record, out of the 8 bytes
      // offered.
      EXPECT_EQ(BytesOf(c.Data), Bytes(out.begin(), out.begin() + outLen));
      continue;
    }
    // Refused or not found: the caller's buffers and lengths stay as they were.
    Bytes expectedKey = c.Search;
    expectedKey.resize(c.BufferSize, 0xEE);
    EXPECT_EQ(expectedKey, key);
    EXPECT_EQ(Bytes(8, 0xAA), out);
    EXPECT_EQ(c.Search.size(), keyLen);
    EXPECT_EQ(8u, outLen);
  }
}

TEST(DamagedOrderTest, AKeyThatIsNotAfterTheSearchKeyFailsTheRead) {
  TempDir dir;
  const std::u16string path = PathIn(dir, u"order.db");
  {
    TBdbEnvl writer(path, DB_CREATE);
    for (const char* key : {"a", "b", "c"}) {
      ASSERT_EQ(0, PutRawRecord(writer, BytesOf(key), Compressed(BytesOf(key))));
    }
  }
  // The root page is the one leaf; its index of item offsets starts after the
  // 26-byte page header, key and data in turn. Swapping the offsets of the
  // first and the last key puts the keys in the order c, b, a.
  const std::filesystem::path file = platform::ToPath(path);
  const std::string bytes = ReadText(file);
  // The byte at file offset 88 is multiplied by 32768 to give the root page's offset in the file.
  const std::uint64_t root = 32768u * static_cast<std::uint8_t>(bytes[88]);
  // Index entries are 2 bytes each and alternate key and data, so entry 0 is the key a and entry
  // 4, 8 bytes on, is the key c; swapping their offsets gives the order c, b, a.
  OverwriteBytes(file, root + 26, bytes.substr(root + 26 + 8, 2));
  OverwriteBytes(file, root + 26 + 8, bytes.substr(root + 26, 2));

  TBdbEnvl handle(path, DB_RDONLY);
  ASSERT_EQ(0, handle.GetStatus());
  Bytes key = BytesOf("b");
  key.resize(8);
  Bytes out(8, 0xAA);
  std::uint32_t keyLen = 1, outLen = 8;
  // After b the cursor now reaches a, which is not greater than b, so GetNextAfter refuses it
  // instead of returning it.
  EXPECT_EQ(EINVAL, handle.GetNextAfter(key, out, keyLen, outLen));
  EXPECT_EQ(u"Dbc::get: A key out of order: the database file is damaged.",
            Detail(handle.GetErrorText()));
  EXPECT_EQ(1u, keyLen);
  EXPECT_EQ(Bytes(8, 0xAA), out);
}

TEST_F(CursorReadTest, TextsOfRefusedAndMissingKeys) {
  Bytes key = KeyB;
  Bytes out(8);
  std::uint32_t keyLen = 80, outLen = 8;
  // keyLen 80 with KeyB leads to C of 81 bytes, refused with kStatusBufferSmall; keyLen stays 80
  // for the reads below.
  Handle->GetNextAfter(key, out, keyLen, outLen);
  EXPECT_EQ(u"Dbc::get: User memory too small for return.", Detail(Handle->GetErrorText()));
  EXPECT_NE(std::u16string::npos, Handle->GetErrorText().find(u" ( -30999 )\n"));

  Bytes missing = KeyB;
  missing.back() = 9;
  // Changing the last byte to 9 gives an 80-byte key that was never stored.
  Handle->GetExact(missing, out, keyLen, outLen);
  EXPECT_EQ(
      u"Error File " + PathIn(Dir, u"keys.db") + u" ( -30988 )\nDbc::get: Key not found (EOF).",
      Handle->GetErrorText());
  // A later success does not clear the text.
  EXPECT_EQ(0, Handle->GetExact(key, out, keyLen, outLen));
  EXPECT_EQ(u"Dbc::get: Key not found (EOF).", Detail(Handle->GetErrorText()));
}

// KeyB with a last byte of 7 is absent, so every buffer and length must survive the not-found read
// unchanged.
TEST_F(CursorReadTest, GetExactLeavesBuffersUntouchedWhenMissing) {
  Bytes key = KeyB;
  key.back() = 7;
  const Bytes keyBefore = key;
  Bytes out(8, 0xAA);
  std::uint32_t keyLen = 80, outLen = 8;
  EXPECT_EQ(kStatusNotFound, Handle->GetExact(key, out, keyLen, outLen));
  EXPECT_EQ(keyBefore, key);
  EXPECT_EQ(Bytes(8, 0xAA), out);
  EXPECT_EQ(80u, keyLen);
  EXPECT_EQ(8u, outLen);

  key = KeyB;
  EXPECT_EQ(0, Handle->GetExact(key, out, keyLen, outLen));
  EXPECT_EQ(1u, outLen);
  EXPECT_EQ('B', out[0]);
}

// Each length is one more than its buffer: keyLen 81 for 80 key bytes, then outLen 9 for 8 output
// bytes; both are refused with EINVAL before the cursor is used.
TEST_F(CursorReadTest, LengthsBeyondTheirBuffersAreRefused) {
  Bytes key = KeyB;
  Bytes out(8);
  std::uint32_t keyLen = 81, outLen = 8;
  EXPECT_EQ(EINVAL, Handle->GetExact(key, out, keyLen, outLen));
  keyLen = 80;
  outLen = 9;
  EXPECT_EQ(EINVAL, Handle->GetNextAfter(key, out, keyLen, outLen));
}

TEST(KeysEqualTest, SameLengthAndBytes) {
  const Bytes a{1, 2, 3};
  EXPECT_TRUE(TBdbEnvl::KeysEqual(a, Bytes{1, 2, 3}));
  EXPECT_FALSE(TBdbEnvl::KeysEqual(a, Bytes{1, 2}));
  EXPECT_FALSE(TBdbEnvl::KeysEqual(a, Bytes{1, 2, 3, 0}));
  EXPECT_FALSE(TBdbEnvl::KeysEqual(a, Bytes{1, 2, 4}));
  EXPECT_TRUE(TBdbEnvl::KeysEqual(Bytes{}, Bytes{}));
}

TEST(DecompressTest, BadDataGivesBzip2StatusAndCompressErrorText) {
  const Bytes full = PatternBytes(32000);
  Bytes oversize = PatternBytes(32001);
  Bytes truncated = Compressed(full);
  truncated.resize(truncated.size() / 2);
  Bytes damaged = Compressed(full);
  damaged[damaged.size() - 2] ^= 0xFF;  // in the stream's checksum
  struct Case {
    const char* Name;
    Bytes Source;
    std::int32_t Status;
  };
  // The output capacity is 32000, so 31999 and 32000 bytes fit and 32001 fails with
  // BZ_OUTBUFF_FULL. An empty source counts as a stream cut short.
  const Case cases[] = {
      {"31999 bytes", Compressed(PatternBytes(31999)), BZ_OK},
      {"32000 bytes", Compressed(full), BZ_OK},
      {"32001 bytes", Compressed(oversize), BZ_OUTBUFF_FULL},
      {"not bzip2", BytesOf("plain text, not a bzip2 stream"), BZ_DATA_ERROR_MAGIC},
      {"cut short", truncated, BZ_UNEXPECTED_EOF},
      {"checksum damaged", damaged, BZ_DATA_ERROR},
      {"empty", {}, BZ_UNEXPECTED_EOF},
  };
  TBdbEnvl handle(std::nullopt, DB_CREATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes out(32000);
    std::uint32_t outLen = 32000;
    EXPECT_EQ(c.Status, handle.Decompress(c.Source, out, outLen));
    // Only failures are checked further: their bzip2 code becomes Status and the detail is the
    // fixed compress text after the "Dc: " prefix.
    if (c.Status == BZ_OK) continue;
    EXPECT_EQ(c.Status, handle.GetStatus());
    EXPECT_EQ(u"Dc: Compress error.", Detail(handle.GetErrorText()));
  }
}

TEST(CompressTest, TooSmallBufferGivesCompressError) {
  TBdbEnvl handle(std::nullopt, DB_CREATE);
  const Bytes content = PatternBytes(1000);
  Bytes out(10);
  std::uint32_t outLen = 10;
  EXPECT_EQ(BZ_OUTBUFF_FULL, handle.Compress(out, outLen, content));
  // On failure the capacity given in outLen comes back unchanged, not a partial size.
  EXPECT_EQ(10u, outLen);
  EXPECT_EQ(u"Cc: Compress error.", Detail(handle.GetErrorText()));
}

TEST(ExceptionMappingTest, LibraryExceptionGivesItsNumberAndMessage) {
  TempDir dir;
  const std::u16string path = PathIn(dir, u"data.db");
  { TBdbEnvl create(path, DB_CREATE); }
  TBdbEnvl readOnly(path, DB_RDONLY);
  ASSERT_EQ(0, readOnly.GetStatus());
  // Writing through a DB_RDONLY handle makes the library throw; Guarded turns the exception's
  // positive system number into Status and its message into the detail.
  const std::int32_t status = readOnly.Put(BytesOf("key"), BytesOf("value"));
  EXPECT_NE(0, status);
  EXPECT_GT(status, 0) << "an operating-system number from the exception";
  const std::u16string detail = Detail(readOnly.GetErrorText());
  EXPECT_FALSE(detail.empty());
  EXPECT_EQ(std::u16string::npos, detail.find(u"Unknown error.")) << platform::ToUtf8(detail);
}

TEST(FlushTest, SucceedsOnAnOpenFile) {
  TempDir dir;
  TBdbEnvl handle(PathIn(dir, u"data.db"), DB_CREATE);
  ASSERT_EQ(0, PutRawRecord(handle, BytesOf("key"), BytesOf("value")));
  // A nonzero status set beforehand shows that a successful Flush writes 0 into Status, not only
  // failures.
  handle.SetStatus(5);
  handle.Flush();
  EXPECT_EQ(0, handle.GetStatus());
}

}  // namespace
