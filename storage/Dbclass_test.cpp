/*
 * Checks TDbClass against a set that SetUp creates in a temporary folder with two stored files.
 * The cases cover reading those files back, how file names are built, which failing file sets the
 * status and text, the effect of the descriptor record, and whether a read-only open changes
 * anything on disk. Each failure case works on a copy of the folder, so the fixture stays good for
 * the others.
 */
#include "Dbclass.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "StorageTestFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class DbClassTest : public ::testing::Test {
 protected:
  // Group 1 is given here, and the read test expects it back from the descriptor.
  void SetUp() override {
    std::u16string errorText;
    ASSERT_EQ(0, CreateInstalledDatabase(Dir.Folder(), u"base", 1, errorText))
        << platform::ToUtf8(errorText);
    TDocFile doc(PathIn(Dir, u"base.dbo"), 0);
    ASSERT_EQ(0, StoreFile(doc, u"Lumb.Loader.exe", PatternBytes(70000)));
    ASSERT_EQ(0, StoreFile(doc, u"lib.dll", PatternBytes(100)));
  }

  fs::path FilePath(std::u16string_view extension) const {
    return Dir.Path() / ("base" + platform::ToUtf8(extension));
  }

  TempDir Dir;
};

TEST_F(DbClassTest, OpensTheSetReadOnlyAndReadsStoredFiles) {
  TDbClass db(Dir.Folder(), u"base", false);
  ASSERT_EQ(0, db.GetStatus()) << platform::ToUtf8(db.GetErrorText());
  EXPECT_TRUE(db.IsOpened());
  EXPECT_EQ(1, db.GetDescriptor().Group());
  ASSERT_NE(nullptr, db.GetDocFile());

  platform::MemoryStream stream;
  // The lookup uses a different case from the stored name, and ListStoredFiles reports both names
  // in lower case.
  EXPECT_EQ(0, db.ReadFile(stream, u"LUMB.LOADER.EXE", 0));
  EXPECT_EQ(PatternBytes(70000), StreamBytes(stream));

  std::vector<std::u16string> names;
  EXPECT_EQ(0, db.GetDocFile()->ListStoredFiles(names));
  EXPECT_EQ((std::vector<std::u16string>{u"lib.dll", u"lumb.loader.exe"}), names);

  platform::MemoryStream none;
  // An absent name is not an error: the status is 0 and the stream stays empty.
  EXPECT_EQ(0, db.ReadFile(none, u"absent.exe", 0));
  EXPECT_EQ(0u, none.Size());
}

TEST_F(DbClassTest, FileNamesAreFolderAndNameAsGiven) {
  struct Case {
    std::u16string Folder;
    std::u16string Name;
    std::u16string Doc;
  };
  const std::u16string longName(300, u'd');
  const Case cases[] = {
      {u"/a/b/", u"base", u"/a/b/base.dbo"},
      {u"/a/b", u"base", u"/a/bbase.dbo"},  // no separator is added
      {u"", longName, longName + u".dbo"},
  };
  for (const Case& c : cases) {
    TDbClass db(c.Folder, c.Name, false);
    EXPECT_EQ(c.Doc, db.GetDocFileName());
    EXPECT_EQ(c.Doc.substr(0, c.Doc.size() - 4) + u".dbt", db.GetIdsFileName());
    EXPECT_EQ(c.Doc.substr(0, c.Doc.size() - 4) + u".dbi", db.GetDicFileName());
    // None of these folders holds a set, so every open fails, but the names are still built.
    EXPECT_NE(0, db.GetStatus());
  }
}

TEST_F(DbClassTest, FirstFailingFileDecidesStatusAndText) {
  struct Case {
    const char* Name;
    std::u16string_view Extension;
    std::optional<std::string> Content;  // nothing: the file is removed
    std::int32_t Status;                 // 0: any failure
  };
  const Case cases[] = {
      {"document file missing", u".dbo", std::nullopt, ENOENT},
      {"ids file missing", u".dbt", std::nullopt, ENOENT},
      {"dictionary file missing", u".dbi", std::nullopt, ENOENT},
      {"dictionary file not a database", u".dbi", std::string(4096, 'x'), 0},
      {"ids file empty", u".dbt", std::string(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    // Each case damages a copy, leaving the fixture folder intact for the next case.
    CopyFolderFiles(Dir.Path(), dir.Path());
    const fs::path damaged = dir.Path() / ("base" + platform::ToUtf8(c.Extension));
    if (c.Content) {
      WriteFileBytes(damaged, *c.Content);
    } else {
      fs::remove(damaged);
    }
    TDbClass db(dir.Folder(), u"base", false);
    if (c.Status != 0) {
      EXPECT_EQ(c.Status, db.GetStatus());
    } else {
      EXPECT_NE(0, db.GetStatus());
    }
    EXPECT_FALSE(db.IsOpened());
    // A failed open leaves no document file to hand out, even when only the ids or dictionary file
    // was bad.
    EXPECT_EQ(nullptr, db.GetDocFile());
    const std::u16string firstLine =
        u"Error File " + dir.Folder() + u"base" + std::u16string(c.Extension);
    EXPECT_EQ(firstLine, db.GetErrorText().substr(0, firstLine.size()));
    // On a set that did not open, ReadFile does nothing.
    platform::MemoryStream stream;
    EXPECT_EQ(0, db.ReadFile(stream, u"lib.dll", 0));
    EXPECT_EQ(0u, stream.Size());
    // The read-only flags create nothing, so a removed file stays missing.
    EXPECT_EQ(c.Content.has_value(), fs::exists(damaged)) << "nothing is created";
  }
}

TEST_F(DbClassTest, UnreadableDescriptorFailsTheSet) {
  {
    TDocFile doc(PathIn(Dir, u"base.dbo"), 0);
    // 32001 bytes, one more than the descriptor record holds; reading it back fails with bzip2's
    // output-full status, and the set does not open.
    ASSERT_EQ(0, PutRecord(doc, MakeDescriptorKey(1), PatternBytes(32001)));
  }
  TDbClass db(Dir.Folder(), u"base", false);
  EXPECT_EQ(BZ_OUTBUFF_FULL, db.GetStatus());
  EXPECT_FALSE(db.IsOpened());
  EXPECT_EQ(u"Dc: Compress error.", Detail(db.GetErrorText()));
}

TEST_F(DbClassTest, SetWithoutDescriptorOpensWithGroupZero) {
  {
    TDocFile doc(PathIn(Dir, u"base.dbo"), 0);
    // Without the descriptor record the set still opens, and its group reads 0.
    ASSERT_EQ(0, DeleteRecord(doc, MakeDescriptorKey(1)));
  }
  TDbClass db(Dir.Folder(), u"base", false);
  EXPECT_EQ(0, db.GetStatus());
  EXPECT_EQ(0, db.GetDescriptor().Group());
}

TEST_F(DbClassTest, ReadOnlyOpenChangesNoFile) {
  struct Snapshot {
    Bytes Content;
    fs::file_time_type Modified;
    bool operator==(const Snapshot&) const = default;
  };
  const auto snapshot = [&] {
    std::map<std::string, Snapshot> files;
    for (const auto& entry : fs::directory_iterator(Dir.Path())) {
      files[entry.path().filename().string()] = {FileBytes(entry.path()),
                                                 fs::last_write_time(entry.path())};
    }
    return files;
  };
  const auto before = snapshot();
  // Only the set's three files exist before the opens.
  ASSERT_EQ(3u, before.size());
  {
    TDbClass db(Dir.Folder(), u"base", false);
    ASSERT_EQ(0, db.GetStatus());
    platform::MemoryStream stream;
    EXPECT_EQ(0, db.ReadFile(stream, u"lumb.loader.exe", 0));
    std::vector<StoredFileInfo> files;
    EXPECT_EQ(0, db.GetDocFile()->DescribeStoredFiles(files));
    // A missing set opened read-only must not create files either; if it did, the snapshot would
    // hold more entries.
    TDbClass missing(Dir.Folder(), u"other", false);
    EXPECT_EQ(ENOENT, missing.GetStatus());
  }
  // Content, modification times and the list of names must all match.
  EXPECT_TRUE(before == snapshot()) << "bytes, times and the set of files are unchanged";
}

TEST_F(DbClassTest, WritableOpenAllowsStoring) {
  TDbClass db(Dir.Folder(), u"base", true);
  ASSERT_EQ(0, db.GetStatus());
  // Stores through the document file the set hands out, then reads the file back through the set.
  EXPECT_EQ(0, StoreFile(*db.GetDocFile(), u"new.dll", PatternBytes(10)));
  platform::MemoryStream stream;
  EXPECT_EQ(0, db.ReadFile(stream, u"new.dll", 0));
  EXPECT_EQ(10u, stream.Size());
}

}  // namespace
