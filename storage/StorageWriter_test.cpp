/*
 * Tests the writing side against real document files in a temporary folder. It covers which names
 * may be stored, how StoreFile splits, replaces and refuses files, how DeleteStoredFile finds
 * chunks by name, and how CreateInstalledDatabase makes its three files or leaves none. Each
 * StorageWriterTest starts from a new docs.dbo made in SetUp. HasChunk probes one chunk with an
 * exact key lookup.
 */
#include "StorageWriter.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "Dbclass.h"
#include "StorageTestFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

TEST(StorableFileNameTest, PlainNamesOfOneToThirtyOneUnits) {
  struct Case {
    std::u16string Name;
    bool Storable;
  };
  // "..a" is storable, because only the exact names "." and ".." are refused. Non-Latin letters
  // pass, because only length, separators and control characters matter.
  const Case cases[] = {
      {u"a", true},
      {u"Lumb.Loader.exe", true},
      {std::u16string(30, u'x'), true},
      {std::u16string(31, u'x'), true},
      {std::u16string(32, u'x'), false},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"..a", true},
      {u"a/b", false},
      {u"a\\b", false},
      {u"a\tb", false},
      {std::u16string(u"a\0b", 3), false},
      {u"Ошибка.dll", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Storable, IsStorableFileName(c.Name)) << platform::ToUtf8(c.Name);
  }
}

class StorageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Doc = CreateDocFile(PathIn(Dir, u"docs.dbo"));
    ASSERT_EQ(0, Doc->GetStatus());
  }

  // The chunk's record as stored, or nothing.
  bool HasChunk(std::u16string_view name, std::uint32_t chunk) {
    // Id 0 matches the default id of the StoreFile calls below.
    RecordKey::Bytes key = MakeStoredFileKey(0, name, chunk)->Encode();
    Bytes out(32000);
    std::uint32_t keyLen = 80, outLen = 32000;
    return Doc->GetExact(key, out, keyLen, outLen) == 0;
  }

  TempDir Dir;
  std::unique_ptr<TDocFile> Doc;
};

TEST_F(StorageWriterTest, ReplacingAFileLeavesNoStaleChunk) {
  // 100000 bytes need four chunks, 0 to 3, since 3 * 32000 = 96000 leaves 4000 bytes.
  ASSERT_EQ(0, StoreFile(*Doc, u"prog.exe", PatternBytes(100000, 1)));
  ASSERT_TRUE(HasChunk(u"prog.exe", 3));
  // The upper-case name lowers to the same key, so this replaces the first file.
  ASSERT_EQ(0, StoreFile(*Doc, u"PROG.EXE", PatternBytes(32000, 2)));
  EXPECT_TRUE(HasChunk(u"prog.exe", 0));
  for (std::uint32_t chunk : {1u, 2u, 3u}) EXPECT_FALSE(HasChunk(u"prog.exe", chunk)) << chunk;
  platform::MemoryStream stream;
  EXPECT_EQ(0, Doc->ReadStoredFile(stream, u"prog.exe", 0));
  EXPECT_EQ(PatternBytes(32000, 2), StreamBytes(stream));
}

TEST_F(StorageWriterTest, ChunkCountsAtTheChunkLimit) {
  struct Case {
    std::size_t Size;
    std::uint32_t Chunks;
  };
  // 0 bytes still store chunk 0, 32000 fills exactly one chunk, and 32001 needs a second chunk for
  // one byte.
  for (const Case c :
       {Case{0, 1}, Case{31999, 1}, Case{32000, 1}, Case{32001, 2}, Case{64000, 2}}) {
    SCOPED_TRACE(c.Size);
    ASSERT_EQ(0, StoreFile(*Doc, u"f.bin", PatternBytes(c.Size)));
    EXPECT_TRUE(HasChunk(u"f.bin", c.Chunks - 1));
    EXPECT_FALSE(HasChunk(u"f.bin", c.Chunks));
  }
}

TEST_F(StorageWriterTest, RefusedNamesStoreNothing) {
  for (const std::u16string& name :
       {std::u16string(32, u'x'), std::u16string(u"a/b"), std::u16string()}) {
    SCOPED_TRACE(platform::ToUtf8(name));
    EXPECT_EQ(EINVAL, StoreFile(*Doc, name, PatternBytes(10)));
    EXPECT_EQ(
        u"StoreFile: Not a storable file name: 1 to 31 characters, no folder, no control "
        u"character.",
        Detail(Doc->GetErrorText()));
    EXPECT_EQ(EINVAL, DeleteStoredFile(*Doc, name));
  }
  std::vector<std::u16string> names;
  // After only refused calls, the file holds no stored file.
  EXPECT_EQ(0, Doc->ListStoredFiles(names));
  EXPECT_TRUE(names.empty());
}

TEST_F(StorageWriterTest, DeleteStoredFileRemovesOnlyThatFile) {
  // 70000 bytes make three chunks. "a.dll2" begins with "a.dll" but has a different key prefix.
  ASSERT_EQ(0, StoreFile(*Doc, u"a.dll", PatternBytes(70000)));
  ASSERT_EQ(0, StoreFile(*Doc, u"a.dll2", PatternBytes(10)));
  ASSERT_EQ(0, StoreFile(*Doc, u"b.dll", PatternBytes(10)));
  // Upper case reaches "a.dll"; deleting a name never stored still gives 0.
  EXPECT_EQ(0, DeleteStoredFile(*Doc, u"A.DLL"));
  EXPECT_EQ(0, DeleteStoredFile(*Doc, u"never.dll"));
  std::vector<std::u16string> names;
  EXPECT_EQ(0, Doc->ListStoredFiles(names));
  EXPECT_EQ((std::vector<std::u16string>{u"a.dll2", u"b.dll"}), names);
}

TEST_F(StorageWriterTest, WritesOnAReadOnlyFileFailWithAText) {
  Doc.reset();
  TDocFile readOnly(PathIn(Dir, u"docs.dbo"), DB_RDONLY);
  ASSERT_EQ(0, readOnly.GetStatus());
  EXPECT_NE(0, StoreFile(readOnly, u"a.dll", PatternBytes(10)));
  EXPECT_FALSE(Detail(readOnly.GetErrorText()).empty());
}

TEST(CreateInstalledDatabaseTest, CreatesThreeFilesWithTheGroup) {
  TempDir dir;
  std::u16string errorText;
  ASSERT_EQ(0, CreateInstalledDatabase(dir.Folder(), u"db", 2, errorText));
  for (const char* file : {"db.dbo", "db.dbt", "db.dbi"})
    EXPECT_TRUE(fs::exists(dir.Path() / file));
  // TDbClass opens the three files by folder and base name, and the group comes back from the
  // descriptor in db.dbo.
  TDbClass db(dir.Folder(), u"db", false);
  EXPECT_EQ(0, db.GetStatus());
  EXPECT_EQ(2, db.GetDescriptor().Group());
}

TEST(CreateInstalledDatabaseTest, ExistingFileIsKeptAndNothingIsLeftBehind) {
  TempDir dir;
  {
    // An existing db.dbt with one record, closed at the end of the block before the call.
    TBdbEnvl existing(PathIn(dir, u"db.dbt"), DB_CREATE);
    ASSERT_EQ(0, PutRecord(existing, RecordKey{}, PatternBytes(10)));
  }
  const Bytes before = FileBytes(dir.Path() / "db.dbt");
  std::u16string errorText;
  // ".dbo" is made first, then ".dbt" fails with EEXIST (the 17 in the text). The call removes its
  // ".dbo" and never tries ".dbi".
  EXPECT_EQ(EEXIST, CreateInstalledDatabase(dir.Folder(), u"db", 1, errorText));
  EXPECT_EQ(u"Error File " + dir.Folder() + u"db.dbt ( 17 )",
            errorText.substr(0, errorText.find(u'\n')));
  EXPECT_FALSE(fs::exists(dir.Path() / "db.dbo"));
  EXPECT_FALSE(fs::exists(dir.Path() / "db.dbi"));
  EXPECT_EQ(before, FileBytes(dir.Path() / "db.dbt"));
}

TEST(CreateInstalledDatabaseTest, FolderThatIsAFileFails) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "plain", "x");
  std::u16string errorText;
  // The first file's path runs through a plain file, so its creation fails and nothing is made.
  EXPECT_NE(0, CreateInstalledDatabase(dir.Folder() + u"plain/", u"db", 1, errorText));
  EXPECT_FALSE(errorText.empty());
}

}  // namespace
