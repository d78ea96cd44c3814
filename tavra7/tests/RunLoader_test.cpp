/*
 * Exercises RunLoader against real database folders, built by fixture helpers in a temporary tree,
 * and a RecordingHost that records messages, beeps, starts and an ordered list of file and profile
 * calls. Each test shapes the program folder, the home folder and the database list, then calls
 * Run, or RunLoader with another context or host. It then checks the files extracted into the home
 * folder, the settings files written there and what the host recorded. The signed fixture adds a
 * publisher key and signature records, so the same path also checks signatures, the sequence floor
 * kept between runs and the removal of leftover libraries.
 */
#include "RunLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "DamagedHeaders.h"
#include "Dbclass.h"
#include "FileHolder.h"
#include "FixtureInstallation.h"
#include "HostileSignatureRecords.h"
#include "InstallationWriter.h"
#include "PlatformError.h"
#include "ProfileFile.h"
#include "PublisherCrypto.h"
#include "RecordingHost.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace {

namespace fs = std::filesystem;

// The text shown when no group-1 database yields a loader. Many tests compare it whole, so any
// change to that message's wording has to be made here too.
constexpr std::u16string_view kNotFoundGroupOne =
    u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR";

class RunLoaderTest : public ::testing::Test {
 protected:
  // Only prog/ is created here. The home and temporary folders are left for RunLoader to make,
  // which the first test and the invalid-key test rely on.
  RunLoaderTest() {
    Context = {In(u"prog/"), In(u"prog/Vyr7.db.ini"), In(u"home/"), In(u"tmp/")};
    // Mode 2, language index 3 and every-hours "6" come back in the first test as the start
    // parameters " 2 ru 6".
    Choice.Mode = 2;
    Choice.LanguageIndex = 3;
    Choice.EveryHours = u"6";
    Choice.DailyHour = u"2";
    Choice.OffHour = u"2";
    fs::create_directories(Root.Path() / "prog");
  }

  // A path below the test's folder, with the system's separators, as the
  // program's own settings give them.
  std::u16string In(std::u16string_view relative) const {
    return platform::NormalizeSeparators(Root.Folder() + std::u16string(relative));
  }
  // Adds a database in the default folder below the program folder.
  void AddDatabase(std::u16string_view name, int group, const std::vector<FixtureFile>& files) {
    // Writes the database folder with its group and files, then appends its name to the list.
    // Databases are therefore listed in the order a test adds them, and the sections read back in
    // the first test follow that order.
    WriteFixtureDatabase(Context.ExeDir + u"Db/" + std::u16string(name) + u"/", name, group, files);
    AddFixtureDatabaseToList(Context.DbIniPath, name);
  }
  fs::path Home() const { return platform::ToPath(Context.HomeDir); }
  std::u16string HomeFile(std::u16string_view name) const {
    return Context.HomeDir + std::u16string(name);
  }
  // Uses the fixture's shared Host, so its records add up across calls within one test unless a
  // test clears them.
  bool Run() { return RunLoader(Context, Choice, Host); }

  TempDir Root;
  LoaderContext Context;
  LoaderChoice Choice;
  RecordingHost Host;
};

TEST_F(RunLoaderTest, TakesTheLoaderFromTheFirstGroupOneDatabaseAndStartsIt) {
  // Listed first but of group 2, so its loader and two.dll must be ignored even though the loader
  // is usable.
  AddDatabase(u"EN_VYR", 2, {{u"Lumb.Loader.exe", "group 2 loader"}, {u"two.dll", "2"}});
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "group 1 loader"}, {u"one.dll", "1"}});

  EXPECT_TRUE(Run());

  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "group 1 loader");
  EXPECT_EQ(ReadText(Home() / "one.dll"), "1");
  EXPECT_FALSE(fs::exists(Home() / "two.dll"));
  ASSERT_EQ(Host.Starts.size(), 1u);
  // The parameters begin with a space: mode 2, then "ru" for language index 3, then the
  // every-hours value 6.
  EXPECT_EQ(Host.Starts[0], (RecordingHost::Start{HomeFile(u"Lumb.Loader.exe"), u" 2 ru 6"}));
  EXPECT_TRUE(Host.Messages.empty());
  EXPECT_TRUE(Host.Beeps.empty());
  EXPECT_TRUE(fs::is_directory(platform::ToPath(Context.TempDir)));
  platform::ProfileFile child(HomeFile(u"Lumb.prog.ini"));
  // The child's settings get the temporary folder under its own section. The "-" default makes a
  // missing key visible as a mismatch.
  EXPECT_EQ(child.ReadString(u"Lumb", u"TempPath", u"-"), Context.TempDir);
  platform::ProfileFile childList(HomeFile(u"Lumb.db.ini"));
  // The child's list takes every listed database, the group-2 one included, in list order, with
  // each PathDb pointing at its folder below the program folder.
  EXPECT_EQ(childList.ReadSections(), (std::vector<std::u16string>{u"EN_VYR", u"RU_VYR"}));
  EXPECT_EQ(childList.ReadString(u"RU_VYR", u"PathDb", u""), In(u"prog/Db/RU_VYR/"));
}

// Tavra7 clears what an interrupted save left as the launcher does, before
// it writes anything.
TEST_F(RunLoaderTest, ATemporaryFileLeftByAnInterruptedSaveGoesFirst) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  const fs::path left = Home() / ".Lumb.Loader.exe.vyrsave-k1LLed";
  WriteText(left, "left by a killed run");
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));

  EXPECT_TRUE(Run());

  EXPECT_FALSE(fs::exists(left));
  const auto removal =
      std::find(Host.Calls.begin(), Host.Calls.end(), u"remove " + platform::FromPath(left));
  const auto firstWrite =
      std::find(Host.Calls.begin(), Host.Calls.end(), u"profile " + HomeFile(u"Lumb.prog.ini"));
  // Both iterators point into Calls, so this compares positions: the removal must come before the
  // first settings write.
  EXPECT_LT(removal, firstWrite);
}

TEST_F(RunLoaderTest, WritesTheSettingsFilesBeforeAnyProgramFile) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  ASSERT_TRUE(Run());
  // Returns Calls.size() for a call never made, so a missing call breaks the order checks below
  // instead of passing by accident.
  const auto position = [&](const std::u16string& call) {
    return std::find(Host.Calls.begin(), Host.Calls.end(), call) - Host.Calls.begin();
  };
  const auto profile = position(u"profile " + HomeFile(u"Lumb.prog.ini"));
  const auto list = position(u"list " + HomeFile(u"Lumb.db.ini"));
  const auto loader = position(u"save " + HomeFile(u"Lumb.Loader.exe"));
  const auto start = position(u"start");
  EXPECT_LT(profile, list);
  EXPECT_LT(list, loader);
  EXPECT_LT(loader, start);
  // Holds only if "start" was recorded at all.
  EXPECT_LT(start, static_cast<long>(Host.Calls.size()));
}

TEST_F(RunLoaderTest, PassesOverAGroupOneDatabaseWithoutTheLoader) {
  AddDatabase(u"KZ_VYR", 1, {{u"first.dll", "first"}});
  // MISSING goes on the list and then loses its folder, so the list names a database that cannot
  // be opened.
  AddDatabase(u"MISSING", 1, {});
  fs::remove_all(Root.Path() / "prog" / "Db" / "MISSING");
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}, {u"second.dll", "second"}});

  EXPECT_TRUE(Run());

  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "loader");
  EXPECT_EQ(ReadText(Home() / "second.dll"), "second");
  // first.dll belongs to a database that gave no loader; libraries come only from the database
  // that served.
  EXPECT_FALSE(fs::exists(Home() / "first.dll"));
  EXPECT_EQ(Host.Starts.size(), 1u);
}

TEST_F(RunLoaderTest, PassesOverAGroupOneDatabaseWithADamagedHeader) {
  // Each header damage from the shared table is tried in each of the three database files. Folders
  // and recorded starts are reset each time, so every case begins from a fresh installation.
  for (const HeaderDamage& damage : kCrashingHeaderDamages) {
    for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
      SCOPED_TRACE(std::string(damage.Name) + " in " + extension);
      fs::remove_all(Root.Path() / "prog");
      fs::remove_all(Home());
      Host.Starts.clear();
      AddDatabase(u"BROKEN", 1, {{u"Lumb.Loader.exe", "broken"}});
      OverwriteBytes(Root.Path() / "prog" / "Db" / "BROKEN" / ("BROKEN" + std::string(extension)),
                     damage.Offset, damage.Bytes);
      // Listed after the damaged one, so a true result shows the damaged database was passed over
      // rather than ending the search.
      AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});

      EXPECT_TRUE(Run());

      EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "loader");
      EXPECT_EQ(Host.Starts.size(), 1u);
    }
  }
}

TEST_F(RunLoaderTest, NoGroupOneDatabaseYieldingTheLoaderIsReportedWithoutBeep) {
  // A usable loader in group 2 does not count toward the group-1 search.
  AddDatabase(u"EN_VYR", 2, {{u"Lumb.Loader.exe", "group 2 loader"}});
  AddDatabase(u"KZ_VYR", 1, {{u"Lumb.Loader.exe", ""}});  // empty: not a loader
  WriteText(Home() / "Lumb.db.ini", "[OLD]\nPathDb=/old/\n");

  // The run fails without a beep, unlike the empty-list case.
  EXPECT_FALSE(Run());

  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
  EXPECT_TRUE(Host.Beeps.empty());
  EXPECT_TRUE(Host.Starts.empty());
  // The child's list reflects the current list even though nothing started.
  EXPECT_EQ(platform::ProfileFile(HomeFile(u"Lumb.db.ini")).ReadSections(),
            (std::vector<std::u16string>{u"EN_VYR", u"KZ_VYR"}));
}

TEST_F(RunLoaderTest, ARunningLoaderIsNeitherReplacedNorStartedAgain) {
  AddDatabase(u"KZ_VYR", 1, {{u"Lumb.Loader.exe", "new loader"}});
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "new loader"}});
  WriteText(Home() / "Lumb.Loader.exe", "running loader");
  // Held as a loaded program, the home loader cannot be replaced. Every group-1 database then
  // fails, and the not-found message is shown instead of the old loader being started.
  FileHolder running(Home() / "Lumb.Loader.exe", kLoadedUse);

  EXPECT_FALSE(Run());

  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "running loader");
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
  EXPECT_TRUE(Host.Starts.empty());
}

TEST_F(RunLoaderTest, ARunningLoaderThatTheLastRunExtractedIsNotStartedAgain) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}, {u"one.dll", "1"}});
  ASSERT_TRUE(Run());
  FileHolder running(Home() / "Lumb.Loader.exe", kLoadedUse);
  // A fresh host keeps the second run's records apart from the first run's successful start.
  RecordingHost second;

  EXPECT_FALSE(RunLoader(Context, Choice, second));

  EXPECT_EQ(second.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
  EXPECT_TRUE(second.Starts.empty());
  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "loader");
}

#ifndef _WIN32
// A loader merely held open (a backup or an indexer reading it, another start
// hashing it) is no running loader: it is replaced and started. (On Windows a
// handle that does not share deletion keeps a file from being deleted: the
// system's own rule there.)
TEST_F(RunLoaderTest, ALoaderHeldOpenForReadingIsNoRunningLoader) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "new loader"}});
  WriteText(Home() / "Lumb.Loader.exe", "older loader");
  // Held with the plain Open use rather than kLoadedUse, so replacing it must still succeed.
  FileHolder reader(Home() / "Lumb.Loader.exe", FileHolder::Use::Open);

  EXPECT_TRUE(Run());

  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "new loader");
  EXPECT_TRUE(Host.Messages.empty());
  EXPECT_EQ(Host.Starts.size(), 1u);
}
#endif

TEST_F(RunLoaderTest, LibrariesByTheirExtensionInAnyCase) {
  AddDatabase(u"RU_VYR", 1,
              {{u"Lumb.Loader.exe", "loader"},
               {u"used.dll", "replacement"},
               {u"UPPER.DLL", "upper"},
               {u"lower.dll", "lower"},
               {u"baz.dll.old", "old"},
               {u"readme", "text"},
               {u"empty.dll", ""}});
  WriteText(Home() / "used.dll", "in use");
  FileHolder holder(Home() / "used.dll", kLoadedUse);
  // Mode 5 and language index 2; the start parameters become " 5 en 23".
  Choice = {5, 2, u"1", u"2", u"23"};

  EXPECT_TRUE(Run());

  EXPECT_EQ(ReadText(Home() / "upper.dll"), "upper");  // stored names are lower case
  EXPECT_EQ(ReadText(Home() / "lower.dll"), "lower");
  // Only names ending in .dll are taken as libraries: baz.dll.old and readme stay inside the
  // database, and empty.dll, having no bytes, is skipped.
  EXPECT_FALSE(fs::exists(Home() / "baz.dll.old"));
  EXPECT_FALSE(fs::exists(Home() / "readme"));
  EXPECT_FALSE(fs::exists(Home() / "empty.dll"));
  // A library in use is left as it is and does not stop the run, which still returns true.
  EXPECT_EQ(ReadText(Home() / "used.dll"), "in use");
  ASSERT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(Host.Starts[0].Parameters, u" 5 en 23");
}

TEST_F(RunLoaderTest, UnsafeStoredNamesAreNeverWritten) {
  // Parent-folder steps with either separator, absolute roots of both kinds, a drive letter and
  // control characters.
  const std::u16string names[] = {u"../x.dll",      u"..\\x.dll", u"a\\..\\..\\x.dll",
                                  u"a/../../x.dll", u"/x.dll",    u"\\x.dll",
                                  u"C:\\x.dll",     u"\x01x.dll", u"x\n.dll"};
  std::vector<FixtureFile> files = {{u"Lumb.Loader.exe", "loader"}, {u"safe.dll", "safe"}};
  for (const auto& name : names) files.push_back({name, "evil"});
  AddDatabase(u"RU_VYR", 1, files);
  {
    // Reading the stored names first proves each unsafe name really went into the database,
    // lower-cased, so the checks after the run cannot pass vacuously.
    TDbClass database(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", false);
    std::vector<std::u16string> stored;
    database.GetDocFile()->ListStoredFiles(stored);
    for (const auto& name : names) {
      ASSERT_NE(std::find(stored.begin(), stored.end(), platform::ToLowerAscii(name)),
                stored.end());
    }
  }

  EXPECT_TRUE(Run());

  // No regular file anywhere below the test folder may hold the "evil" content, wherever a name
  // could have led.
  for (const auto& entry : fs::recursive_directory_iterator(Root.Path())) {
    if (entry.is_regular_file()) {
      EXPECT_NE(ReadText(entry.path()), "evil") << entry.path();
    }
  }
  // Covers "/x.dll" at the file-system root, which lies outside the test folder.
  EXPECT_FALSE(fs::exists("/x.dll") && ReadText("/x.dll") == "evil");
  // Refusing the unsafe names stops neither the safe library nor the start.
  EXPECT_EQ(ReadText(Home() / "safe.dll"), "safe");
  EXPECT_EQ(Host.Starts.size(), 1u);
}

TEST_F(RunLoaderTest, AnEmptyDatabaseListStopsWithTheErrorBeep) {
  // An empty list file: no database at all.
  WriteText(platform::ToPath(Context.DbIniPath), "");
  WriteText(Home() / "Lumb.db.ini", "[OLD]\nPathDb=/old/\n");

  EXPECT_FALSE(Run());

  // This case beeps 16, while a folder that cannot be made beeps 0 and the group-1 not-found case
  // does not beep.
  EXPECT_EQ(Host.Beeps, (std::vector<unsigned>{16}));
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", u"БД не найдена!!!"}}));
  // The message is the last host call, so nothing is done after it.
  EXPECT_EQ(Host.Calls.back(), u"message");
  // The old child list is left untouched, yet the child settings below were already written: the
  // settings file is written before the empty list stops the run.
  EXPECT_EQ(ReadText(Home() / "Lumb.db.ini"), "[OLD]\nPathDb=/old/\n");
  EXPECT_EQ(platform::ProfileFile(HomeFile(u"Lumb.prog.ini")).ReadString(u"Lumb", u"TempPath", u""),
            Context.TempDir);
}

TEST_F(RunLoaderTest, AnExistingChildSettingsFileKeepsItsOtherContent) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  WriteText(Home() / "Lumb.prog.ini", "[Other]\nKey=kept\n[Lumb]\nTempPath=/old/\nMore=1\n");
  ASSERT_TRUE(Run());
  // Only TempPath changes, in place; the other section, its key, the More key and the order of
  // lines all stay.
  EXPECT_EQ(
      ReadText(Home() / "Lumb.prog.ini"),
      "[Other]\nKey=kept\n[Lumb]\nTempPath=" + platform::ToUtf8(Context.TempDir) + "\nMore=1\n");
}

TEST_F(RunLoaderTest, AFolderThatCannotBeMadeIsReportedAfterTheDefaultBeep) {
  // A regular file named "file" makes any folder below it impossible to create.
  WriteText(Root.Path() / "file", "a file, not a folder");
  struct Case {
    bool HomeBlocked;
    std::u16string Shown;
  };
  const Case cases[] = {{true, u"home"}, {false, u"temp"}};
  for (const auto& c : cases) {
    RecordingHost host;
    LoaderContext context = Context;
    (c.HomeBlocked ? context.HomeDir : context.TempDir) = Root.Folder() + u"file/below/";
    EXPECT_FALSE(RunLoader(context, Choice, host)) << platform::ToUtf8(c.Shown);
    // Beep 0 comes with the warning that names the full folder path.
    EXPECT_EQ(host.Beeps, (std::vector<unsigned>{0}));
    EXPECT_EQ(host.Messages,
              (std::vector<RecordingHost::Message>{
                  {u"Внимание !", u"Не могу создать каталог " + Root.Folder() + u"file/below/"}}));
    // Neither case writes the child settings, so both folders are made before anything is written.
    EXPECT_FALSE(fs::exists(platform::ToPath(context.HomeDir) / "Lumb.prog.ini"));
  }
}

TEST_F(RunLoaderTest, ATemporaryFolderThatIsASymlinkIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "symlinks: on Windows TEMP is the user's own";
#else
  fs::create_directories(Root.Path() / "elsewhere");
  // tmp is a symlink to an existing folder. It is refused with the same message as a folder that
  // cannot be made.
  fs::create_symlink(Root.Path() / "elsewhere", Root.Path() / "tmp");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Messages, (std::vector<RecordingHost::Message>{
                               {u"Внимание !", u"Не могу создать каталог " + Context.TempDir}}));
#endif
}

TEST_F(RunLoaderTest, AChildSettingsFileThatCannotBeWrittenRaises) {
  // A folder occupying the settings file's name makes writing it fail.
  fs::create_directories(Home() / "Lumb.prog.ini");  // a folder where the file belongs
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  // The failure is raised as a PlatformError naming the file, not reported through the host. If
  // Run returns normally, FAIL records that.
  try {
    Run();
    FAIL() << "no error raised";
  } catch (const platform::PlatformError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Unable to write to " + platform::ToUtf8(HomeFile(u"Lumb.prog.ini")));
  }
  EXPECT_TRUE(Host.Starts.empty());
}

TEST_F(RunLoaderTest, ALoaderMissingAfterExtractionIsReportedAndNotStarted) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  // The host then records saves without writing files, so the loader is absent after extraction.
  Host.SaveFiles = false;
  // Run still returns true: the missing loader is reported with beep 0 and an error message, and
  // nothing is started.
  EXPECT_TRUE(Run());
  EXPECT_EQ(Host.Beeps, (std::vector<unsigned>{0}));
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", u"Lumb.Loader.exe не найден!!"}}));
  EXPECT_TRUE(Host.Starts.empty());
}

TEST_F(RunLoaderTest, AStartTheSystemRefusesIsReportedUnderTheErrorTitle) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "loader"}});
  // The host refuses the start with this reason, but the attempt is still recorded in Starts.
  Host.StartRefusal = u"/nonexistent/sh: No such file or directory";
  EXPECT_FALSE(Run());
  ASSERT_EQ(Host.Starts.size(), 1u);
  // The message joins the loader's path and the refusal reason after a colon, and no beep goes
  // with it.
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{
                {u"Ошибка!", u"Не удалось запустить " + HomeFile(u"Lumb.Loader.exe") +
                                 u": /nonexistent/sh: No such file or directory"}}));
  EXPECT_TRUE(Host.Beeps.empty());
}

}  // namespace

// The publisher check: a database serves only with a signature record that
// holds, and only with a loader whose bytes were signed; others are passed over.
class SignedRunLoaderTest : public RunLoaderTest {
 protected:
  // Signature checks apply because the context carries the publisher's public key in Base64.
  SignedRunLoaderTest() { Context.PublisherKey = platform::FromUtf8(ToBase64(Publisher.Public())); }

  // Adds the database to group 1 and signs exactly the files it holds.
  void AddSigned(std::u16string_view name, const std::vector<FixtureFile>& files,
                 std::uint64_t sequence) {
    AddDatabase(name, 1, files);
    Sign(name, files, sequence);
  }
  // Signs the given contents under a sequence number and a group, which defaults to 1. The record
  // is stored in the database folder and takes the place of an earlier one, as the re-signing
  // tests rely on.
  void Sign(std::u16string_view name, const std::vector<FixtureFile>& files, std::uint64_t sequence,
            std::int32_t group = 1) {
    std::vector<FileToStore> signedFiles;
    for (const FixtureFile& file : files) {
      signedFiles.push_back({file.Name, {file.Content.begin(), file.Content.end()}});
    }
    StoreSignatureRecord(
        Folder(name), name,
        EncodeSignedRecord(SignatureRecordOf(name, sequence, signedFiles, group), Publisher));
  }
  std::u16string Folder(std::u16string_view name) const {
    return Context.ExeDir + u"Db/" + std::u16string(name) + u"/";
  }

  // A fresh key pair for each test, so no record made under another key can verify.
  SecretSeed Publisher = SecretSeed::Generate();
};

TEST_F(SignedRunLoaderTest, SignedLoaderStarts) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}, {u"one.dll", "1"}}, 1);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadText(Home() / "one.dll"), "1");
  ASSERT_EQ(Host.Starts.size(), 1u);
  // A valid signature produces no message.
  EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(SignedRunLoaderTest, DatabaseWithAChangedOrUnsignedLoaderIsPassedOver) {
  const std::vector<FixtureFile> signedFiles = {{u"Lumb.Loader.exe", "loader"},
                                                {u"first.dll", "1"}};
  AddSigned(u"RU_VYR", signedFiles, 1);
  AddDatabase(u"KZ_VYR", 1, {{u"Lumb.Loader.exe", "unsigned loader"}});
  AddSigned(u"EN_VYR", {{u"Lumb.Loader.exe", "second loader"}, {u"second.dll", "2"}}, 1);
  // RU_VYR: its loader changed by one byte after signing.
  {
    TDbClass database(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", true);
    // One byte differs from the signed "loader", so RU_VYR's record no longer matches its loader.
    const std::string changed = "loadeR";
    ASSERT_EQ(0, StoreFile(*database.GetDocFile(), u"Lumb.Loader.exe",
                           std::vector<std::uint8_t>(changed.begin(), changed.end())));
  }

  EXPECT_TRUE(Run());

  // RU_VYR (changed) and KZ_VYR (unsigned) are passed over without messages. EN_VYR, last on the
  // list, serves, and RU_VYR's first.dll is not extracted.
  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "second loader");
  EXPECT_FALSE(fs::exists(Home() / "first.dll"));
  EXPECT_EQ(Host.Starts.size(), 1u);
  EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(SignedRunLoaderTest, NoSignedDatabaseStartsNothing) {
  AddDatabase(u"RU_VYR", 1, {{u"Lumb.Loader.exe", "unsigned loader"}});
  EXPECT_FALSE(Run());
  // Not even the loader is extracted from an unsigned database.
  EXPECT_FALSE(fs::exists(Home() / "Lumb.Loader.exe"));
  EXPECT_TRUE(Host.Starts.empty());
  ASSERT_EQ(Host.Messages.size(), 1u);
  EXPECT_EQ(Host.Messages[0].Text, kNotFoundGroupOne);
}

TEST_F(SignedRunLoaderTest, OlderSequenceIsRefusedWithItsOwnMessage) {
  const std::vector<FixtureFile> files = {{u"Lumb.Loader.exe", "loader"}};
  AddSigned(u"RU_VYR", files, 3);
  // The first run accepts sequence 3 and remembers it for later runs.
  ASSERT_TRUE(Run());
  Sign(u"RU_VYR", files, 2);
  Host.Starts.clear();
  // Re-signed with 2, the same database is refused because 2 is below the accepted 3. Its
  // stale-signature message comes before the not-found message.
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Host.Starts.empty());
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{
                {u"Ошибка!", u"Подпись БД RU_VYR устарела: номер 2 меньше принятого ранее 3"},
                {u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
}

TEST_F(SignedRunLoaderTest, KeyThatIsNotValidStopsBeforeAnythingIsDone) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}}, 1);
  // Not a valid key: the check comes before any folder is made, so the home folder does not exist
  // afterwards.
  Context.PublisherKey = u"AAAA";
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Beeps, (std::vector<unsigned>{kBeepError}));
  EXPECT_EQ(
      Host.Messages,
      (std::vector<RecordingHost::Message>{
          {u"Ошибка!", u"Неверный ключ PublisherKey в " + Context.ExeDir + u"Vyr7.prog.ini"}}));
  EXPECT_FALSE(fs::exists(Home()));
  EXPECT_TRUE(Host.Starts.empty());
}

// The sibling attacks: once a release was accepted for the installation, an
// older one of a sibling database serves no loader, whichever way it comes to
// be the first of group 1.
TEST_F(SignedRunLoaderTest, AGroupFlipBringsBackNoOlderLoader) {
  struct Case {
    const char* What;
    std::int32_t SignedGroup;  // of KZ_VYR's older release
    std::vector<RecordingHost::Message> Messages;
  };
  // Signed for group 2, KZ_VYR is passed over silently once moved to group 1. Signed for group 1
  // at sequence 3, it is refused as below the accepted 5.
  const Case cases[] = {
      {"a database signed for group 2", 2, {{u"Ошибка!", std::u16string(kNotFoundGroupOne)}}},
      {"a release signed when it was of group 1",
       1,
       {{u"Ошибка!", u"Подпись БД KZ_VYR устарела: номер 3 меньше принятого ранее 5"},
        {u"Ошибка!", std::u16string(kNotFoundGroupOne)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(Root.Path() / "prog");
    fs::remove_all(Home());
    fs::create_directories(Root.Path() / "prog");
    Host = RecordingHost();
    const std::vector<FixtureFile> older = {{u"Lumb.Loader.exe", "older loader"}};
    AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}}, 5);
    AddDatabase(u"KZ_VYR", 2, older);
    Sign(u"KZ_VYR", older, 3, c.SignedGroup);
    // The first run accepts RU_VYR at sequence 5 while KZ_VYR is still in group 2.
    ASSERT_TRUE(Run());

    // Swapping groups leaves KZ_VYR as the only group-1 database.
    SetDatabaseGroup(Folder(u"RU_VYR"), u"RU_VYR", 2);
    SetDatabaseGroup(Folder(u"KZ_VYR"), u"KZ_VYR", 1);
    Host.Messages.clear();
    EXPECT_FALSE(Run());
    EXPECT_EQ(Host.Messages, c.Messages);
    // The one start comes from the first run. The second run starts nothing, and the home loader
    // stays RU_VYR's.
    EXPECT_EQ(Host.Starts.size(), 1u);
    EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "loader");
  }
}

TEST_F(SignedRunLoaderTest, ADeletedOrUnusableServingDatabaseBringsBackNoOlderLoader) {
  const std::vector<FixtureFile> older = {{u"Lumb.Loader.exe", "older loader"}};
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}}, 5);
  AddSigned(u"KZ_VYR", older, 3);
  ASSERT_TRUE(Run());

  // Its record damaged, RU_VYR is passed over, and KZ_VYR is older than the
  // release accepted.
  const std::string damaged = "VSIG, and nothing that holds";
  // A record that cannot be verified, so RU_VYR no longer serves.
  StoreSignatureRecord(Folder(u"RU_VYR"), u"RU_VYR",
                       std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
  const std::vector<RecordingHost::Message> refused = {
      {u"Ошибка!", u"Подпись БД KZ_VYR устарела: номер 3 меньше принятого ранее 5"},
      {u"Ошибка!", std::u16string(kNotFoundGroupOne)}};
  Host.Messages.clear();
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Messages, refused);

  // With the serving database gone entirely, the accepted 5 still holds, and KZ_VYR at 3 is
  // refused again.
  fs::remove_all(Root.Path() / "prog" / "Db" / "RU_VYR");
  Host.Messages.clear();
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Messages, refused);
  EXPECT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "loader");
}

TEST_F(SignedRunLoaderTest, ARecordOfTheFirstLayoutIsPassedOverWithItsOwnMessage) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}}, 1);
  // Replaces the valid record with one of the first layout, which draws a message asking for the
  // database to be signed again.
  StoreSignatureRecord(Folder(u"RU_VYR"), u"RU_VYR", FirstLayoutRecord(u"RU_VYR", 5, Publisher));
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{
                {u"Ошибка!", u"Подпись БД RU_VYR прежнего формата: БД нужно подписать заново"},
                {u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
  EXPECT_TRUE(Host.Starts.empty());
}

TEST_F(SignedRunLoaderTest, ARecordOfManyChunksIsPassedOver) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}}, 1);
  {
    TDocFile document(Folder(u"RU_VYR") + u"RU_VYR.dbo", 0);
    // Overwrites the record with one split into many chunks. It is passed over with no message of
    // its own.
    ASSERT_EQ(0, StoreRecordOfManyChunks(document, 20000));
  }
  EXPECT_FALSE(Run());
  EXPECT_EQ(Host.Messages,
            (std::vector<RecordingHost::Message>{{u"Ошибка!", std::u16string(kNotFoundGroupOne)}}));
  EXPECT_TRUE(Host.Starts.empty());
}

// Nothing unsigned beside the signed loader: a library or loader left from
// before the check goes, other files stay; one in use refuses the start.
TEST_F(SignedRunLoaderTest, ALeftoverLibraryIsRemovedAndOneInUseRefusesTheStart) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "loader"}, {u"one.dll", "1"}}, 1);
  WriteText(Home() / "old.dll", "left from before the check");
  WriteText(Home() / "Lumb.Lumb.exe", "the retrieval program, not Tavra7's");
  WriteText(Home() / "notes.txt", "the user's");
  {
    // Held as loaded, old.dll cannot be removed, so the run stops with a message naming it and
    // starts nothing.
    const FileHolder holder(Home() / "old.dll", kLoadedUse);
    EXPECT_FALSE(Run());
    EXPECT_EQ(Host.Messages, (std::vector<RecordingHost::Message>{
                                 {u"Ошибка!", u"Не могу удалить " + HomeFile(u"old.dll")}}));
    EXPECT_TRUE(Host.Starts.empty());
  }
  Host.Messages.clear();
  // Once released, the same installation runs: old.dll goes, while Lumb.Lumb.exe and notes.txt,
  // which are not libraries, stay.
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Host.Messages.empty());
  EXPECT_FALSE(fs::exists(Home() / "old.dll"));
  EXPECT_EQ(ReadText(Home() / "one.dll"), "1");
  EXPECT_TRUE(fs::exists(Home() / "Lumb.Lumb.exe"));
  EXPECT_TRUE(fs::exists(Home() / "notes.txt"));
  EXPECT_EQ(Host.Starts.size(), 1u);
}

// Two installations with one home folder and one database name keep a floor
// each: the one of an older release is not locked out by the other's newer one.
TEST_F(SignedRunLoaderTest, InstallationsSharingAHomeFolderKeepAFloorEach) {
  AddSigned(u"RU_VYR", {{u"Lumb.Loader.exe", "newer loader"}}, 5);
  // A second installation with its own program folder and list but the same home folder.
  LoaderContext other = Context;
  other.ExeDir = In(u"other/");
  other.DbIniPath = In(u"other/Vyr7.db.ini");
  const std::vector<FixtureFile> older = {{u"Lumb.Loader.exe", "older loader"}};
  WriteFixtureDatabase(other.ExeDir + u"Db/RU_VYR/", u"RU_VYR", 1, older);
  AddFixtureDatabaseToList(other.DbIniPath, u"RU_VYR");
  std::vector<FileToStore> signedFiles = {{u"Lumb.Loader.exe", {}}};
  signedFiles[0].Bytes.assign(older[0].Content.begin(), older[0].Content.end());
  // Signed at 3 with the same key, below the first installation's 5.
  StoreSignatureRecord(other.ExeDir + u"Db/RU_VYR/", u"RU_VYR",
                       EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", 3, signedFiles), Publisher));

  // Alternating twice shows that each installation's accepted sequence survives the other's run:
  // 5, then 3, then 5 and 3 again all succeed.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "newer loader");
    EXPECT_TRUE(RunLoader(other, Choice, Host));
    EXPECT_EQ(ReadText(Home() / "Lumb.Loader.exe"), "older loader");
  }
  EXPECT_TRUE(Host.Messages.empty());
  // Four starts, two per installation.
  EXPECT_EQ(Host.Starts.size(), 4u);
}
