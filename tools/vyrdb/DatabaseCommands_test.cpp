// create, store, list, extract and info run as functions on real databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandError.h"
#include "Commands.h"
#include "DamagedHeaders.h"
#include "Dbclass.h"
#include "DescriptorRecord.h"
#include "Docfile.h"
#include "MemoryStream.h"
#include "PlatformError.h"
#include "ProgressBar.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;
using vyrdbtest::ReadBytes;
using vyrdbtest::SampleBytes;
using vyrdbtest::SnapshotTree;
using vyrdbtest::WriteBytes;

namespace {

class DatabaseCommandsTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh, empty set RU_VYR of group 1 in its own temporary folder.
  void SetUp() override { CreateCommand({Db(), 1, false}, Out); }

  // The base path without an extension, as a user gives DB.
  std::string Db() const { return (Dir.Path() / "RU_VYR").string(); }
  // A path below the test's folder, with the system's separators.
  std::string File(const std::string& name) const {
    return (Dir.Path() / name).make_preferred().string();
  }

  // Writes the bytes to a file of that name below the folder and returns its path, ready to be
  // given to store.
  std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(File(name), bytes);
    return File(name);
  }

  // The second field asks list for JSON: an array with one object per stored file, carrying name,
  // size and chunks.
  nlohmann::json ListJson() {
    std::ostringstream json;
    ListCommand({Db(), true}, json);
    return nlohmann::json::parse(json.str());
  }

  // The stored names as the table lists them.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const auto& file : ListJson()) names.push_back(file["name"]);
    return names;
  }

  TempDir Dir;
  std::ostringstream Out;
};

TEST_F(DatabaseCommandsTest, StoreListExtractRoundTripsByteForByte) {
  struct Case {
    std::size_t Size;
    unsigned Chunks;
  };
  // One chunk holds 32000 bytes. 32000 bytes is one chunk and one more byte makes two. 5,000,000 /
  // 32000 = 156.25 rounds up to 157. An empty file still takes one chunk.
  const Case cases[] = {{0, 1},     {1, 1},     {31999, 1},      {32000, 1},
                        {32001, 2}, {64000, 2}, {5'000'000, 157}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    const std::string name = "file" + std::to_string(c.Size) + ".bin";
    // The seed is the size, so each case's content differs.
    const auto bytes = SampleBytes(c.Size, static_cast<unsigned>(c.Size));
    StoreCommand({Db(), {Put(name, bytes)}, ""}, Out);

    bool listed = false;
    for (const auto& file : ListJson()) {
      if (file["name"] != name) continue;
      listed = true;
      EXPECT_EQ(file["size"], c.Size);
      EXPECT_EQ(file["chunks"], c.Chunks);
    }
    EXPECT_TRUE(listed);

    ExtractCommand({Db(), name, File("out.bin")}, Out);
    EXPECT_EQ(ReadBytes(File("out.bin")), bytes);
    // The chunk-by-chunk read behind the progress bar gives the same bytes.
    std::ostringstream progress;
    // A progress stream with a delay of zero makes extract take the chunk-by-chunk read and draw
    // the bar at once.
    ExtractCommand({Db(), name, File("out-progress.bin")}, Out,
                   {&progress, std::chrono::milliseconds(0)});
    EXPECT_EQ(ReadBytes(File("out-progress.bin")), bytes);
    EXPECT_TRUE(progress.str().ends_with("] 100%\n")) << progress.str();
  }
}

TEST_F(DatabaseCommandsTest, StoreShowsItsProgressOnATerminalOnly) {
  const std::string small = Put("a.bin", SampleBytes(10, 1));
  const std::string large = Put("b.bin", SampleBytes(100000, 2));
  std::ostringstream terminal;
  // The bar starts with a carriage return, names the file being stored, and ends at 100% on the
  // last file followed by a line feed.
  StoreCommand({Db(), {small, large}, ""}, Out, nullptr, {&terminal, std::chrono::milliseconds(0)});
  EXPECT_TRUE(terminal.str().starts_with("\rstore [")) << terminal.str();
  EXPECT_NE(terminal.str().find("% a.bin"), std::string::npos) << terminal.str();
  EXPECT_TRUE(terminal.str().ends_with("] 100% b.bin\n")) << terminal.str();
  std::ostringstream quick;
  // With an hour's delay the store ends before the bar is due, so nothing is written to the
  // stream.
  StoreCommand({Db(), {small}, ""}, Out, nullptr, {&quick, std::chrono::hours(1)});
  EXPECT_EQ(quick.str(), "");
}

TEST_F(DatabaseCommandsTest, InfoAsJsonGivesTheGroupAndEveryFieldOrWhyNot) {
  std::ostringstream out;
  InfoCommand({Db(), true}, out);
  const nlohmann::json info = nlohmann::json::parse(out.str());
  EXPECT_EQ(info["database"], File("RU_VYR"));
  EXPECT_EQ(info["files"],
            nlohmann::json::array({File("RU_VYR.dbo"), File("RU_VYR.dbt"), File("RU_VYR.dbi")}));
  EXPECT_EQ(info["opens"], true);
  EXPECT_EQ(info["status"], 0);
  EXPECT_TRUE(info["reason"].is_null());
  EXPECT_EQ(info["group"], 1);
  // There is one entry per field of kDescriptorFields. A fresh set's text field is empty and its
  // last wide field holds only zero bytes.
  ASSERT_EQ(info["descriptor"].size(), std::size(kDescriptorFields));
  EXPECT_EQ(info["descriptor"][0], (nlohmann::json{{"offset", 0}, {"width", 32}, {"text", ""}}));
  EXPECT_EQ(info["descriptor"][3], (nlohmann::json{{"offset", 1064}, {"width", 4}, {"number", 1}}));
  EXPECT_EQ(info["descriptor"].back(),
            (nlohmann::json{{"offset", 2000}, {"width", 30000}, {"nonzero_bytes", 0}}));

  // Without the index file the set does not open. Info still writes its JSON, with opens false and
  // a reason, and then throws with exit code Failed.
  fs::remove(Dir.Path() / "RU_VYR.dbi");
  std::ostringstream failed;
  try {
    InfoCommand({Db(), true}, failed);
    ADD_FAILURE() << "no failure";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.Exit(), ExitCode::Failed);
  }
  const nlohmann::json why = nlohmann::json::parse(failed.str());
  EXPECT_EQ(why["opens"], false);
  EXPECT_EQ(why["status"], 2);
  // The reason names the missing file followed by the system's message.
  EXPECT_EQ(why["reason"], File("RU_VYR.dbi") + ": No such file or directory");
  EXPECT_TRUE(why["group"].is_null());
  EXPECT_TRUE(why["descriptor"].is_null());
}

TEST_F(DatabaseCommandsTest, StoringAgainReplacesTheOlderVersionWholeWithNoStaleChunk) {
  // 96001 bytes make 3 full chunks of 32000 and one more byte, so there are 4 chunks.
  StoreCommand({Db(), {Put("Lumb.Lumb.exe", SampleBytes(96001, 1))}, ""}, Out);  // 4 chunks
  // The stored name is given in another case. It lowers to the same name, so the earlier entry is
  // replaced.
  StoreCommand({Db(), {Put("new.exe", {42})}, "LUMB.lumb.exe"}, Out);

  const auto list = ListJson();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "lumb.lumb.exe");
  EXPECT_EQ(list[0]["chunks"], 1);
  // Every record of the name, read until a chunk is missing: no stale chunk 1 to 3.
  TDbClass database(Dir.Folder(), u"RU_VYR", false);
  StoredRecords records;
  database.GetDocFile()->ReadStoredRecords(u"lumb.lumb.exe", 0, records);
  EXPECT_EQ(records.Chunks.size(), 1u);
  // Extract finds the lowered name from a mixed-case argument.
  ExtractCommand({Db(), "Lumb.Lumb.exe", File("out.exe")}, Out);
  EXPECT_EQ(ReadBytes(File("out.exe")), std::vector<std::uint8_t>{42});
}

// A store while a reader has the set open. Linux replaces the document file
// under the reader, which goes on with the old database, and a reader
// opening afterwards gets the new one. Windows does not replace a file that
// is open: the store fails after a while and the old database stays. Either
// way no file of the store is left.
TEST_F(DatabaseCommandsTest, AStoreWhileAReaderHasTheSetOpenLeavesTheReaderTheOldDatabase) {
  const std::vector<std::uint8_t> old = SampleBytes(70000, 1);
  const std::vector<std::uint8_t> replacement = SampleBytes(40000, 2);
  StoreCommand({Db(), {Put("Lumb.Lumx.exe", old)}, ""}, Out);
  // Reads the whole stored file into memory through a handle that is already open.
  const auto read = [](TDbClass& database) {
    platform::MemoryStream stream;
    EXPECT_EQ(database.ReadFile(stream, u"lumb.lumx.exe", 0), 0);
    return std::vector<std::uint8_t>(stream.Data().begin(), stream.Data().end());
  };
  // The reader is opened before the store and kept open through it.
  TDbClass reader(Dir.Folder(), u"RU_VYR", false);
  ASSERT_EQ(reader.GetStatus(), 0);

  const std::string file = Put("Lumb.Lumx.exe", replacement);
#ifdef _WIN32
  EXPECT_THROW(StoreCommand({Db(), {file}, ""}, Out), CommandError);
  const std::vector<std::uint8_t>& afterwards = old;
#else
  StoreCommand({Db(), {file}, ""}, Out);
  const std::vector<std::uint8_t>& afterwards = replacement;
#endif

  // On both platforms the open reader still sees the content it had.
  EXPECT_EQ(read(reader), old);
  TDbClass later(Dir.Folder(), u"RU_VYR", false);
  EXPECT_EQ(read(later), afterwards);
  // No temporary ".vyrdb-new-" file of the store remains in the folder.
  for (const auto& entry : fs::directory_iterator(Dir.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".vyrdb-new-"), std::string::npos);
  }
}

TEST_F(DatabaseCommandsTest, StoredNamesAreLoweredAndBadOnesRefusedBeforeAnythingIsStored) {
  const std::string good = Put("good.dll", {1});
  struct Case {
    std::string As;
    bool Accepted;
    std::string Stored;
  };
  // 31 characters is the longest name accepted and 32 is refused. A separator, "..", or a control
  // character is refused as well. Letters outside A to Z keep their case.
  const Case cases[] = {
      {std::string(30, 'A'), true, std::string(30, 'a')},
      {std::string(31, 'b'), true, std::string(31, 'b')},
      {std::string(32, 'c'), false, ""},
      {"a/b.dll", false, ""},
      {"..", false, ""},
      {"tab\tname", false, ""},
      {"Кир.DLL", true, "Кир.dll"},  // only A to Z are lowered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.As);
    if (c.Accepted) {
      StoreCommand({Db(), {good}, c.As}, Out);
      const auto names = StoredNames();
      EXPECT_NE(std::find(names.begin(), names.end(), c.Stored), names.end());
    } else {
      const auto before = StoredNames();
      EXPECT_THROW(StoreCommand({Db(), {good}, c.As}, Out), CommandError);
      // A refused name leaves the list exactly as it was.
      EXPECT_EQ(StoredNames(), before);
    }
  }

  // One bad name among several files: none of them is stored.
  const auto before = StoredNames();
  // The too-long name is refused before anything is written, so first.dll, given before it, is not
  // stored either.
  const std::string tooLong = Put(std::string(32, 'd'), {2});
  EXPECT_THROW(StoreCommand({Db(), {Put("first.dll", {3}), tooLong}, ""}, Out), CommandError);
  // A missing input file also stops the whole store.
  EXPECT_THROW(StoreCommand({Db(), {good, File("missing.dll")}, ""}, Out), CommandError);
  // Two files given under one stored name are refused.
  EXPECT_THROW(StoreCommand({Db(), {good, good}, "two.dll"}, Out), CommandError);
  EXPECT_EQ(StoredNames(), before);
}

TEST_F(DatabaseCommandsTest, CreateKeepsAnExistingSetUnlessForced) {
  StoreCommand({Db(), {Put("a.dll", {1})}, ""}, Out);
  // The snapshot covers the whole folder, so a refused create must change no file at all.
  const auto before = SnapshotTree(Dir.Path());
  EXPECT_THROW(CreateCommand({Db(), 2, false}, Out), CommandError);
  EXPECT_EQ(SnapshotTree(Dir.Path()), before);

  // A folder where one of the files would go: the old set stays whole.
  fs::create_directory(Dir.Path() / "OTHER.dbi");
  WriteBytes(Dir.Path() / "OTHER.dbo", {9});
  const auto withOther = SnapshotTree(Dir.Path());
  EXPECT_THROW(CreateCommand({File("OTHER"), 1, true}, Out), CommandError);
  EXPECT_EQ(SnapshotTree(Dir.Path()), withOther);

  // A forced create writes a new empty set of group 2 in place of the stored file.
  CreateCommand({Db(), 2, true}, Out);
  TDbClass database(Dir.Folder(), u"RU_VYR", false);
  ASSERT_EQ(database.GetStatus(), 0);
  EXPECT_EQ(database.GetDescriptor().Group(), 2);
  EXPECT_TRUE(StoredNames().empty());
  for (const auto& entry : fs::directory_iterator(Dir.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".vyrdb-new-"), std::string::npos);
  }
}

TEST_F(DatabaseCommandsTest, CreateMakesAMissingFolderAndNothingWhenItFails) {
  std::ostringstream out;
  // Both Db and Db/NEW are missing. The message names the deepest folder made, Db/NEW.
  CreateCommand({File("Db/NEW/NEW"), 1, false}, out);
  EXPECT_EQ(out.str(), "created the folder " + File("Db/NEW") + "\ncreated " + File("Db/NEW/NEW") +
                           " (group 1)\n");
  TDbClass made(platform::FromUtf8(File("Db/NEW/")), u"NEW", false);
  EXPECT_EQ(made.GetStatus(), 0);

  // A file where a folder would go; a name too long for a file once the
  // folders are made: nothing is left behind.
  WriteBytes(Dir.Path() / "plain", {0});
  const auto before = SnapshotTree(Dir.Path());
  const struct {
    std::string Database;
    const char* Message;
  } cases[] = {
      {"plain/sub/X", "cannot create the folder"},
      {"fresh/deeper/" + std::string(300, 'x'), "cannot create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Database);
    try {
      CreateCommand({File(c.Database), 1, false}, Out);
      ADD_FAILURE() << "created";
    } catch (const CommandError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
    EXPECT_EQ(SnapshotTree(Dir.Path()), before);
  }
}

TEST_F(DatabaseCommandsTest, CountsReadAsEnglish) {
  std::ostringstream out;
  // 1 byte takes the singular. 32001 bytes take the plural and, at one byte over 32000, 2 chunks.
  StoreCommand({Db(), {Put("one.dll", {7}), Put("two.dll", SampleBytes(32001, 2))}, ""}, out);
  EXPECT_EQ(out.str(),
            "stored one.dll (1 byte, 1 chunk)\nstored two.dll (32001 bytes, 2 chunks)\n");
  out.str("");
  ExtractCommand({Db(), "one.dll", File("one.out")}, out);
  EXPECT_EQ(out.str(), "extracted one.dll (1 byte) to " + File("one.out") + "\n");
}

TEST_F(DatabaseCommandsTest, ExtractRefusesWhatItCannotDoAndWritesNothing) {
  StoreCommand({Db(), {Put("a.dll", {1, 2})}, ""}, Out);
  WriteBytes(Dir.Path() / "plain", {0});
  const auto before = SnapshotTree(Dir.Path());
  // The following calls are refused in turn: an unknown stored name, a 32-character name, a
  // missing database, and an output path below a plain file. The last one raises PlatformError,
  // not CommandError.
  EXPECT_THROW(ExtractCommand({Db(), "b.dll", File("b.dll")}, Out), CommandError);
  EXPECT_THROW(ExtractCommand({Db(), std::string(32, 'a'), File("x")}, Out), CommandError);
  EXPECT_THROW(ExtractCommand({File("NONE"), "a.dll", File("x")}, Out), CommandError);
  EXPECT_THROW(ExtractCommand({Db(), "a.dll", File("plain/a.dll")}, Out), platform::PlatformError);
  EXPECT_EQ(SnapshotTree(Dir.Path()), before);

  // A folder given with -o receives the stored name.
  fs::create_directory(Dir.Path() / "out");
  // Given a folder, extract writes the file under the stored, lowered name. The lookup ignores the
  // case of A to Z.
  ExtractCommand({Db(), "A.DLL", File("out")}, Out);
  EXPECT_EQ(ReadBytes(Dir.Path() / "out" / "a.dll"), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(DatabaseCommandsTest, ExtractNeverUsesAnUnsafeStoredNameAsAPath) {
  // Another writer stored a name that climbs out of the folder.
  {
    // The record is put directly through the library, so store's name checks are never applied.
    TDbClass database(Dir.Folder(), u"RU_VYR", true);
    const auto key = MakeStoredFileKey(0, u"../evil.dll", 0);
    ASSERT_TRUE(key);
    const std::vector<std::uint8_t> content{7};
    ASSERT_EQ(PutRecord(*database.GetDocFile(), *key, content), 0);
  }
  fs::create_directory(Dir.Path() / "out");
  // Extracting into a folder would use the stored name as a path, so it is refused and nothing
  // appears in the parent folder.
  EXPECT_THROW(ExtractCommand({Db(), "../evil.dll", File("out")}, Out), CommandError);
  EXPECT_FALSE(fs::exists(Dir.Path() / "evil.dll"));
  // An explicit output file path does not use the stored name, so the same record extracts.
  ExtractCommand({Db(), "../evil.dll", File("out/safe.dll")}, Out);
  EXPECT_EQ(ReadBytes(Dir.Path() / "out" / "safe.dll"), std::vector<std::uint8_t>{7});
}

TEST_F(DatabaseCommandsTest, InfoShowsTheGroupAndFieldsOrWhyTheSetDoesNotOpen) {
  {
    TDbClass database(Dir.Folder(), u"RU_VYR", true);
    // The title goes into the first bytes as UTF-16 little-endian. Its 10 characters take 20 of
    // the field's 32 bytes.
    DescriptorRecord record;
    record.SetGroup(1);
    const std::u16string title = u"Русская БД";
    for (std::size_t i = 0; i < title.size(); ++i) {
      record.Bytes[2 * i] = static_cast<std::uint8_t>(title[i]);
      record.Bytes[2 * i + 1] = static_cast<std::uint8_t>(title[i] >> 8);
    }
    record.Bytes[1084] = 'X';  // the field zeroed on reading
    ASSERT_EQ(StoreDescriptor(*database.GetDocFile(), record), 0);
  }
  std::ostringstream info;
  InfoCommand({Db()}, info);
  // The text form prints the status and group lines, then each field with its byte range.
  EXPECT_NE(info.str().find("status: 0\ngroup: 1\n"), std::string::npos) << info.str();
  EXPECT_NE(info.str().find("bytes 0-31: \"Русская БД\""), std::string::npos) << info.str();
  EXPECT_NE(info.str().find("bytes 1084-1447 (zeroed on reading): \"\""), std::string::npos);

  // Without the .dbt file, the text form prints status 2 and the file's reason, then throws.
  fs::remove(Dir.Path() / "RU_VYR.dbt");
  std::ostringstream failed;
  EXPECT_THROW(InfoCommand({Db()}, failed), CommandError);
  EXPECT_NE(failed.str().find("status: 2\ndoes not open: " + File("RU_VYR.dbt") +
                              ": No such file or directory\n"),
            std::string::npos)
      << failed.str();
}

TEST_F(DatabaseCommandsTest, InfoPrintsWhyADamagedHeaderIsRefused) {
  // For each listed damage, a fresh set in its own folder has bytes of its .dbo overwritten at the
  // given offset. Info must refuse the set with status 22 and print the damage's reason.
  for (const HeaderDamage& damage : kCrashingHeaderDamages) {
    SCOPED_TRACE(damage.Name);
    TempDir dir;
    const std::string db = (dir.Path() / "RU_VYR").string();
    CreateCommand({db, 1, false}, Out);
    OverwriteBytes(dir.Path() / "RU_VYR.dbo", damage.Offset, damage.Bytes);
    std::ostringstream info;
    EXPECT_THROW(InfoCommand({db}, info), CommandError);
    const std::string expected =
        "status: 22\ndoes not open: " + db + ".dbo: Damaged database file: ";
    EXPECT_NE(info.str().find(expected), std::string::npos) << info.str();
    EXPECT_NE(info.str().find(damage.Reason), std::string::npos) << info.str();
  }
}

}  // namespace
