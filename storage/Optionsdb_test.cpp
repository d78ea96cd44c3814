/*
 * Checks TOptionsDb on list files in a temporary folder: order and defaults, the given folders,
 * the name limit, lone surrogates, missing or empty files, and what Write produces or raises.
 */
#include "Optionsdb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatformError.h"
#include "SettingsFileBytes.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using platform::FromPath;

namespace {

// A DbEntry's four strings with equality, so a whole walk compares as one vector.
struct EntryText {
  std::u16string Name, PathDb, PathUpd, NoUpd;
  bool operator==(const EntryText&) const = default;
};

// An entry as expected, its folders with the system's separators.
EntryText Expected(std::u16string name, std::u16string_view pathDb, std::u16string_view pathUpd,
                   std::u16string noUpd) {
  return {std::move(name), platform::NormalizeSeparators(pathDb),
          platform::NormalizeSeparators(pathUpd), std::move(noUpd)};
}

// A child list as the program writes it, given with "/" separators.
std::string ExpectedList(const std::string& text) {
  // The text goes through UTF-16 to take the system's separators, then through NewFileBytes to the
  // form a newly written list file has.
  return NewFileBytes(platform::ToUtf8(platform::NormalizeSeparators(platform::FromUtf8(text))));
}

std::vector<EntryText> Walk(TOptionsDb& options) {
  std::vector<EntryText> entries;
  TMList<DbEntry>& list = options.GetList();
  // Walks with First and Next, so the order is the list's, which Read fills in file order.
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    entries.push_back({entry->Name, entry->PathDb, entry->PathUpd, entry->NoUpd});
  }
  return entries;
}

class OptionsDbTest : public ::testing::Test {
 protected:
  TempDir Dir;
  fs::path ListFile = Dir.Path() / "Vyr7.db.ini";
  std::u16string Base = FromPath(Dir.Path() / "prog");  // without its separator
  std::u16string B = Base + u"/";

  void WriteList(const std::string& text) { std::ofstream(ListFile, std::ios::binary) << text; }
};

TEST_F(OptionsDbTest, ReadsSectionsInFileOrderWithDefaults) {
  // "[beta]" names the same section as "[Beta]" here: no new entry, and its PathDb is ignored.
  // Alpha's empty PathDb stays empty; its absent PathUpd and NoUpd take B + "Upd/" and "0".
  WriteList(
      "[Beta]\nPathDb=/data/beta/\nPathUpd=D:\\upd\\\nNoUpd=1\n"
      "[Alpha]\nPathDb=\n"
      "[beta]\nPathDb=/ignored/\n");
  TOptionsDb options(FromPath(ListFile), Base);
  EXPECT_EQ(options.GetList().Count(), 2);
  EXPECT_EQ(Walk(options), (std::vector<EntryText>{
                               Expected(u"Beta", u"/data/beta/", u"D:/upd/", u"1"),
                               Expected(u"Alpha", u"", B + u"Upd/", u"0"),
                           }));
}

TEST_F(OptionsDbTest, DefaultFoldersComeFromTheGivenFolders) {
  WriteList("[Db1]\n");
  struct Case {
    std::optional<std::u16string> DbFolder, UpdFolder;
    std::u16string PathDb, PathUpd;
  } cases[] = {
      {std::nullopt, std::nullopt, B + u"Db/Db1/", B + u"Upd/"},
      {u"", u"", B + u"Db/Db1/", B + u"Upd/"},
      {u"/dbs", u"/upds/", u"/dbs/Db1/", u"/upds/"},
  };
  // An absent or empty folder falls back to Base's "Db/" and "Upd/"; "/dbs" gets its separator
  // appended before the section name is added.
  for (const Case& c : cases) {
    TOptionsDb options(FromPath(ListFile), Base, c.DbFolder, c.UpdFolder);
    EXPECT_EQ(Walk(options), (std::vector<EntryText>{Expected(u"Db1", c.PathDb, c.PathUpd, u"0")}));
  }
}

TEST_F(OptionsDbTest, NamesLongerThan31UnitsAreSkipped) {
  const std::string name30(30, 'a');
  const std::string name31(31, 'b');
  const std::string name32(32, 'c');
  // The 32-unit name between the others drops out without changing their order; the last name also
  // runs past 31 units.
  WriteList("[" + name30 + "]\n[" + name32 + "]\n[" + name31 + "]\n[" + std::string(15, 'z') +
            "Яяяяяяяяяяяяяяяяя" + "]\n");
  TOptionsDb options(FromPath(ListFile), Base);
  std::vector<std::u16string> names;
  for (const EntryText& entry : Walk(options)) names.push_back(entry.Name);
  EXPECT_EQ(names,
            (std::vector<std::u16string>{platform::FromUtf8(name30), platform::FromUtf8(name31)}));
}

// A UTF-16 list file can hold a lone surrogate; no file name here and no line
// of the child's UTF-8 list can, so such an entry is passed over, and the
// child's list holds every other entry once.
TEST_F(OptionsDbTest, EntriesHoldingALoneSurrogateArePassedOver) {
  const std::u16string text =
      u"[Good]\r\n[Bad\xD800]\r\n[Path]\r\nPathDb=/db/\xDC00/\r\n[Upd]\r\nPathUpd=\xD801\r\n"
      u"[Pair\xD83D\xDE00]\r\n";
  // A little-endian UTF-16 byte order mark, then each unit as its low byte followed by its high
  // byte.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  WriteList(bytes);
  TOptionsDb options(FromPath(ListFile), Base);
  std::vector<std::u16string> names;
  for (const EntryText& entry : Walk(options)) names.push_back(entry.Name);
  // A lone surrogate in a name, in PathDb or in PathUpd drops its entry, while a whole surrogate
  // pair is kept.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Good", u"Pair\xD83D\xDE00"}));

  const fs::path child = Dir.Path() / "Lumb.db.ini";
  options.Write(FromPath(child));
  const std::string B8 = platform::ToUtf8(B);
  // The child list is UTF-8: the pair comes out as one four-byte sequence, and the dropped entries
  // leave no line.
  EXPECT_EQ(ReadText(child), ExpectedList("[Good]\nPathDb=" + B8 + "Db/Good/\nPathUpd=" + B8 +
                                          "Upd/\n[Pair\xF0\x9F\x98\x80]\nPathDb=" + B8 +
                                          "Db/Pair\xF0\x9F\x98\x80/\nPathUpd=" + B8 + "Upd/\n"));
}

TEST_F(OptionsDbTest, MissingOrEmptyListFileGivesNoEntries) {
  // A missing file and an empty one both give no entries.
  EXPECT_EQ(TOptionsDb(FromPath(ListFile), Base).GetList().Count(), 0);
  WriteList("");
  EXPECT_EQ(TOptionsDb(FromPath(ListFile), Base).GetList().Count(), 0);
}

TEST_F(OptionsDbTest, WriteGivesTheChildListInOrderWithFoldersResolved) {
  WriteList("[B]\nPathDb=/data/b/\nNoUpd=1\n[A]\nPathDb=\nPathUpd=\n");
  TOptionsDb options(FromPath(ListFile), Base, u"/elsewhere/");
  const fs::path child = Dir.Path() / "Lumb.db.ini";
  // B's absent PathUpd takes B + "Upd/". A's empty PathDb resolves to Base's "Db/A/", not the
  // given "/elsewhere/", since ChildValues fills empty paths from BaseFolder; NoUpd is not
  // written.
  options.Write(FromPath(child));
  EXPECT_EQ(ReadText(child), ExpectedList("[B]\nPathDb=/data/b/\nPathUpd=" + platform::ToUtf8(B) +
                                          "Upd/\n[A]\nPathDb=" + platform::ToUtf8(B) +
                                          "Db/A/\nPathUpd=" + platform::ToUtf8(B) + "Upd/\n"));
}

TEST_F(OptionsDbTest, WriteFailureRaisesTheIniError) {
  WriteList("[A]\n");
  TOptionsDb options(FromPath(ListFile), Base);
  // Its parent is a regular file, so the write cannot create it.
  const fs::path target = ListFile / "Lumb.db.ini";  // below a regular file
  try {
    options.Write(FromPath(target));
    ADD_FAILURE() << "no error raised";
  } catch (const platform::PlatformError& error) {
    EXPECT_EQ(error.what(), "Unable to write to " + target.string());
  }
}

}  // namespace
