// The look at a Btree file's header before the library opens it: good files
// of every page size and byte order pass and open; files written by the
// writing side and then damaged byte by byte are refused with the reason and
// never reach the library.
#include "BtreeFileCheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "Bdbenvl.h"
#include "DamagedHeaders.h"
#include "Dbclass.h"
#include "StorageTestFixtures.h"
#include "StorageWriter.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Assembles the four bytes at offset last byte first, the order of the fixture's files; the 32768
// assertion below fails if they were written in any other order.
std::uint32_t LittleEndianAt(const fs::path& file, std::uint64_t offset) {
  const std::string bytes = ReadText(file).substr(offset, 4);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

// The inverse of LittleEndianAt, lowest byte first, so LittleEndian(7) gives 07 00 00 00.
std::string LittleEndian(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// A Btree file written by the library itself with a page size and byte order
// the writing side does not use, with enough keys for an internal root page.
void WriteLibraryFile(const fs::path& file, std::uint32_t pageSize, int byteOrder) {
  // Per set_lorder, 1234 asks the library for little-endian pages and 4321 for big-endian ones.
  Db db(nullptr, 0);
  db.set_pagesize(pageSize);
  db.set_lorder(byteOrder);
  db.open(nullptr, file.string().c_str(), nullptr, DB_BTREE, DB_CREATE, 0);
  for (int i = 0; i < 400; ++i) {
    std::string key = "key" + std::to_string(i);
    std::string data(40, static_cast<char>('a' + i % 26));
    Dbt keyDbt(key.data(), static_cast<std::uint32_t>(key.size()));
    Dbt dataDbt(data.data(), static_cast<std::uint32_t>(data.size()));
    db.put(nullptr, &keyDbt, &dataDbt, 0);
  }
  db.close(0);
}

class BtreeFileCheckTest : public ::testing::Test {
 protected:
  // Every test starts from a freshly created set holding one 70000-byte stored file, written in
  // the writing side's own layout.
  void SetUp() override {
    std::u16string errorText;
    ASSERT_EQ(0, CreateInstalledDatabase(Dir.Folder(), u"base", 1, errorText));
    TDocFile doc(PathIn(Dir, u"base.dbo"), 0);
    ASSERT_EQ(0, StoreFile(doc, u"lumb.exe", PatternBytes(70000)));
  }

  fs::path Good(const char* extension) const {
    return Dir.Path() / ("base" + std::string(extension));
  }

  TempDir Dir;
};

TEST_F(BtreeFileCheckTest, GoodFilesPassAndOpenAsBefore) {
  WriteLibraryFile(Dir.Path() / "small-pages.db", 512, 1234);
  WriteLibraryFile(Dir.Path() / "big-endian.db", 4096, 4321);
  WriteLibraryFile(Dir.Path() / "largest-pages.db", 65536, 1234);
  for (const char* name : {"base.dbo", "base.dbt", "base.dbi", "small-pages.db", "big-endian.db",
                           "largest-pages.db"}) {
    SCOPED_TRACE(name);
    // Each good file must pass the check and still open read-only through TBdbEnvl.
    EXPECT_EQ(u"", CheckBtreeFile(Dir.Path() / name, false));
    TBdbEnvl handle(PathIn(Dir, platform::FromUtf8(name)), DB_RDONLY);
    EXPECT_EQ(0, handle.GetStatus()) << platform::ToUtf8(handle.GetErrorText());
  }
  // What the library reports itself is left to it: a missing file, and an
  // empty one that an open with DB_CREATE initialises.
  EXPECT_EQ(u"", CheckBtreeFile(Dir.Path() / "missing.db", false));
  WriteText(Dir.Path() / "new.db", "");
  EXPECT_EQ(u"", CheckBtreeFile(Dir.Path() / "new.db", true));
  // Without emptyIsNew, the same empty file is refused as shorter than one metadata page.
  EXPECT_NE(u"", CheckBtreeFile(Dir.Path() / "new.db", false));
}

TEST_F(BtreeFileCheckTest, DamagedHeadersAreRefusedWithTheReason) {
  const fs::path good = Good(".dbo");
  // Layout values come from the good file itself, so the cases follow whatever the writer
  // produced.
  const std::uint64_t pageSize = LittleEndianAt(good, 20);
  const std::uint32_t lastPage = LittleEndianAt(good, 32);
  // A byte offset: the root page number times the page size, so root + 8 below is the page-number
  // field of the root page header.
  const std::uint64_t root = LittleEndianAt(good, 88) * pageSize;
  // The page-size cases below assume 32768 as written: 65536 doubles it and 16384 halves it.
  ASSERT_EQ(32768u, pageSize);

  struct Case {
    const char* Name;
    std::uint64_t Offset;
    std::string Bytes;
    std::string Reason;
  };
  // With 65536 the file counts half as many pages, so the last page stored for 32768-byte pages
  // lies beyond them; with 16384 the root header is read at half its true offset, and a root page
  // check refuses it.
  std::vector<Case> cases = {
      {"magic", 12, LittleEndian(0x061561), "not a Btree file"},
      {"version 7", 16, LittleEndian(7), "Btree version 7"},
      {"version 10", 16, LittleEndian(10), "Btree version 10"},
      {"page size 1000", 20, LittleEndian(1000), "page size 1000 is not a power of two"},
      {"page size 256", 20, LittleEndian(256), "page size 256"},
      {"page size 131072", 20, LittleEndian(131072), "page size 131072"},
      {"page size twice as written", 20, LittleEndian(65536),
       "last page " + std::to_string(lastPage) + " lies beyond"},
      {"page size smaller than written", 20, LittleEndian(16384), "root page"},
      {"metadata page number", 8, LittleEndian(5), "metadata page names itself page 5"},
      {"encrypted", 24, std::string(1, '\1'), "encrypted"},
      {"metadata page type", 25, std::string(1, '\5'), "metadata page has type 5"},
      {"metadata flags", 26, std::string(1, '\x80'), "unknown metadata flags 128"},
      {"Btree flags", 48, LittleEndian(0x100), "Btree flags 256 are unknown"},
      {"compressed pages", 48, LittleEndian(0x080), "Btree flags 128 ask for compressed pages"},
      {"record numbers", 48, LittleEndian(0x002),
       "Btree flags 2 are unknown or not those of a Btree"},
      {"last page beyond the file", 32, LittleEndian(1000), "last page 1000"},
      {"free list beyond the last page", 28, LittleEndian(lastPage + 1), "free list"},
      {"minimum keys 1", 76, LittleEndian(1), "minimum keys per page 1 is below 2"},
      {"minimum keys too many for a page", 76, LittleEndian(2000), "leaves no room"},
      {"minimum keys huge", 76, LittleEndian(0xFFFFFFFF), "leaves no room"},
      {"root page beyond the last page", 88, LittleEndian(lastPage + 1), "is not a page from 1"},
      {"root page number on the page", root + 8, LittleEndian(7), "names itself page 7"},
      {"root page type", root + 25, std::string(1, '\x0D'), "type 13"},
      {"root page level", root + 24, std::string(1, '\0'), "level 0"},
      {"root page entries", root + 20, std::string("\xFF\x7F", 2), "do not fit"},
  };
  // The shared damages are added to the list, so the check and every open below also run on each
  // of them.
  for (const HeaderDamage& damage : kCrashingHeaderDamages) {
    cases.push_back(
        {damage.Name, damage.Offset, std::string(damage.Bytes), std::string(damage.Reason)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path damaged = Dir.Path() / "damaged.dbo";
    // Removed first because copy_file with default options fails when the target already exists.
    fs::remove(damaged);
    fs::copy_file(good, damaged);
    OverwriteBytes(damaged, c.Offset, c.Bytes);
    // Kept to show that neither the check nor the opens below write to the damaged file.
    const std::string before = ReadText(damaged);

    const std::string reason = platform::ToUtf8(CheckBtreeFile(damaged, false));
    EXPECT_NE(std::string::npos, reason.find(c.Reason)) << reason;
    // The reason must begin with the common prefix, not merely contain it.
    EXPECT_EQ(0u, reason.find("Damaged database file: ")) << reason;
    // Every open mode, DB_CREATE included, must refuse with EINVAL and report the check's reason
    // after "Db::open: ", so the damaged file never reaches the library.
    for (const std::uint32_t flags : {0u, std::uint32_t{DB_RDONLY}, std::uint32_t{DB_CREATE}}) {
      TBdbEnvl handle(platform::FromPath(damaged), flags);
      EXPECT_EQ(EINVAL, handle.GetStatus());
      EXPECT_EQ(u"Db::open: " + platform::FromUtf8(reason), Detail(handle.GetErrorText()));
    }
    EXPECT_EQ(before, ReadText(damaged)) << "the file is left as it was";
  }
}

TEST_F(BtreeFileCheckTest, CutFilesAreRefused) {
  // The fixture's .dbt file is cut to each size; with 32768-byte pages, 40000 bytes leave a
  // partial page and 32768 bytes leave a single page.
  const std::string good = ReadText(Good(".dbt"));
  const struct {
    std::size_t Size;
    const char* Reason;
  } cases[] = {
      {0, "0 bytes is shorter than one metadata page"},
      {100, "100 bytes is shorter"},
      {40000, "not a whole number of pages"},
      {32768, "not a whole number of pages of 32768 bytes, at least two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    WriteText(Dir.Path() / "cut.dbt", good.substr(0, c.Size));
    const std::string reason = platform::ToUtf8(CheckBtreeFile(Dir.Path() / "cut.dbt", false));
    EXPECT_NE(std::string::npos, reason.find(c.Reason)) << reason;
  }
}

// Each of the three files in turn gets one damage in a fresh copy of the set, and TDbClass must
// fail with EINVAL, stay closed and report the file it stopped on.
TEST_F(BtreeFileCheckTest, EachFileOfTheSetIsCheckedAndTheFirstDamageDecides) {
  for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
    for (const HeaderDamage& damage : kCrashingHeaderDamages) {
      SCOPED_TRACE(std::string(extension) + ": " + damage.Name);
      TempDir dir;
      CopyFolderFiles(Dir.Path(), dir.Path());
      OverwriteBytes(dir.Path() / ("base" + std::string(extension)), damage.Offset, damage.Bytes);
      TDbClass database(dir.Folder(), u"base", false);
      EXPECT_EQ(EINVAL, database.GetStatus());
      EXPECT_FALSE(database.IsOpened());
      const std::string text = platform::ToUtf8(database.GetErrorText());
      // The text starts with the damaged file's full name and the status, then the library line
      // with the check's prefix.
      EXPECT_EQ(0u, text.find("Error File " + platform::ToUtf8(dir.Folder()) + "base" + extension +
                              " ( 22 )\nDb::open: Damaged database file: "))
          << text;
      EXPECT_NE(std::string::npos, text.find(damage.Reason)) << text;
    }
  }
}

}  // namespace
