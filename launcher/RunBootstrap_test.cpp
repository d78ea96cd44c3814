// RunBootstrap against real installations written with the storage library's
// writing side, with a host that keeps the real file effects and records what
// reaches the user: messages, beeps, starts, and the order of the file work.
#include "RunBootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BootstrapHost.h"
#include "DamagedHeaders.h"
#include "Docfile.h"
#include "ExtractionManifest.h"
#include "FileHolder.h"
#include "Files.h"
#include "HostileSignatureRecords.h"
#include "InstallationWriter.h"
#include "LauncherContext.h"
#include "Optionsdb.h"
#include "PlatformError.h"
#include "PublisherCheck.h"
#include "PublisherCrypto.h"
#include "SettingsFileBytes.h"
#include "SignatureRecord.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

struct Start {
  std::u16string File;
  std::u16string Parameters;
  bool DatabaseStillOpen;
};

class RecordingHost : public BootstrapHost {
 public:
  explicit RecordingHost(std::u16string homeDir) : HomeDir(std::move(homeDir)) {}

  void ShowMessage(std::u16string_view title, std::u16string_view text) override {
    Log("message " + platform::ToUtf8(title) + ": " + platform::ToUtf8(text));
  }
  void Beep(unsigned type) override { Log("beep " + std::to_string(type)); }
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) override {
    bool open = false;
    for (const fs::path& database : DatabaseFiles)
      open = open || platform::IsFileInUse(platform::FromPath(database));
    Starts.push_back({std::u16string(file), std::u16string(parameters), open});
    Log("start " + Name(file));
    return StartRefusal;
  }
  bool IsFileInUse(std::u16string_view path) override {
    ++InUseQuestions;
    return BootstrapHost::IsFileInUse(path);
  }
  bool RemoveFile(std::u16string_view path) override {
    const bool removed = BootstrapHost::RemoveFile(path);
    Log((removed ? "remove " : "keep ") + Name(path));
    return removed;
  }
  bool RemoveFileNoOneHolds(std::u16string_view path) override {
    const bool removed = BootstrapHost::RemoveFileNoOneHolds(path);
    Log((removed ? "remove " : "keep ") + Name(path));
    return removed;
  }
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override {
    RefuseWhenFull(path);
    BootstrapHost::SaveFile(path, content);
    Log("save " + Name(path));
    if (AfterSave) AfterSave(Name(path));
  }
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override {
    RefuseWhenFull(iniPath);
    BootstrapHost::WriteProfileString(iniPath, section, key, value);
    Log("ini " + Name(iniPath));
  }
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override {
    RefuseWhenFull(path);
    BootstrapHost::WriteDatabaseList(path, list);
    Log("list " + Name(path));
  }
  bool UpdateBookkeeping(std::u16string_view path,
                         const std::function<std::string(std::string_view)>& update) override {
    return !HomeIsFull && BootstrapHost::UpdateBookkeeping(path, update);
  }
  void DatabaseExamined(const DbEntry& entry, const TDbClass&) override {
    Opened.push_back(platform::ToUtf8(entry.Name));
  }
  void FileChecked(std::u16string_view path, FileFinding finding, std::u16string_view) override {
    Findings[Name(path)] = finding;
  }

  std::vector<std::string> Events;
  int InUseQuestions = 0;  // deletions ask too, and show as "remove" or "keep"
  std::vector<Start> Starts;
  std::vector<fs::path> DatabaseFiles;          // checked to be closed when a program starts
  std::optional<std::u16string> StartRefusal;   // what StartProgram answers
  std::vector<std::string> Opened;              // each database opened, by name, as often as opened
  std::map<std::string, FileFinding> Findings;  // how the files copied out were found
  std::function<void(const std::string&)> AfterSave;  // told of each file saved, by name
  bool HomeIsFull = false;  // every write into the home folder fails, as on a full disk

 private:
  void RefuseWhenFull(std::u16string_view path) const {
    if (HomeIsFull) throw platform::PlatformError("Cannot create file \"" + Name(path) + "\".");
  }
  // Paths in the home folder by their name alone.
  std::string Name(std::u16string_view path) const {
    return platform::ToUtf8(path.starts_with(HomeDir) ? path.substr(HomeDir.size()) : path);
  }
  void Log(std::string event) { Events.push_back(std::move(event)); }

  std::u16string HomeDir;
};

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The three programs of both families, each holding its own name as content.
std::vector<FileToStore> AllPrograms(std::string_view origin) {
  std::vector<FileToStore> files;
  for (const char16_t* name : {u"Lumb.Lumb.exe", u"Lumb.PrintB.exe", u"Lumb.Loader.exe",
                               u"Lumb.Lumx.exe", u"Lumb.PrintX.exe", u"Lumb.LoaderX.exe"}) {
    files.push_back({name, Bytes(std::string(origin) + " " + platform::ToUtf8(name))});
  }
  return files;
}

constexpr std::u16string_view kNoGroupOne = u"Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR)";

class RunBootstrapTest : public ::testing::Test {
 protected:
  RunBootstrapTest() {
    fs::create_directories(Program());
    fs::create_directories(Home());
  }

  fs::path Program() const { return Root.Path() / "program"; }
  fs::path Home() const { return Root.Path() / "home"; }

  // The launcher installed under the name, with the system's executable suffix.
  LauncherContext Context(std::u16string_view name) const {
    LauncherContext context;
    context.ExeDir = platform::FromPath(Program()) + platform::kPathSeparator;
    context.ExeFileName = RoleFileName(name);
    context.BaseName = name;
    context.Role = SelectRole(context.ExeFileName);
    context.HomeDir = platform::FromPath(Home()) + platform::kPathSeparator;
    context.TempDir = platform::FromPath(Root.Path() / "temp") + platform::kPathSeparator;
    return context;
  }

  std::u16string DatabaseFolder(std::u16string_view name) const {
    return platform::FromPath(Program() / "Db" / platform::ToPath(name)) + platform::kPathSeparator;
  }
  fs::path DatabaseFile(std::u16string_view name, std::string_view extension) const {
    return Program() / "Db" / platform::ToPath(name) /
           (platform::ToUtf8(name) + std::string(extension));
  }

  // Writes the database and lists it in the list files of both families.
  void AddDatabase(std::u16string_view name, std::int32_t group,
                   const std::vector<FileToStore>& files) {
    WriteInstalledDatabase(DatabaseFolder(name), name, group, files);
    for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
      Host.DatabaseFiles.push_back(DatabaseFile(name, extension));
    }
    ListDatabase(name);
  }
  void ListDatabase(std::u16string_view name) {
    for (const char* list : {"Vyr6.db.ini", "Vyr7.db.ini"}) {
      AddDatabaseToList(platform::FromPath(Program() / list), name);
    }
  }

  // A stored-file record under a name that the writing side would not store.
  void PutStoredRecord(std::u16string_view database, std::u16string_view name,
                       const std::vector<std::uint8_t>& content) {
    TDocFile document(platform::FromPath(DatabaseFile(database, ".dbo")), 0);
    ASSERT_EQ(document.GetStatus(), 0);
    RecordKey key;
    key.SetTag(kStoredFileTag);
    ASSERT_TRUE(key.SetName(name));
    ASSERT_EQ(PutRecord(document, key, content), 0);
  }

  bool Run(std::u16string_view name, const std::vector<std::u16string>& parameters = {}) {
    return RunBootstrap(Context(name), parameters, Host, ErrorMessage);
  }

  // Names of the files in the home folder.
  std::set<std::string> HomeFiles() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Home())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempDir Root;
  RecordingHost Host{platform::FromPath(Root.Path() / "home") + platform::kPathSeparator};
  std::u16string ErrorMessage;
};

TEST_F(RunBootstrapTest, EmptyListBeepsAndNamesTheHomeFolderLeavingTheChildListAlone) {
  WriteText(Home() / "Lumb.prog.ini", "[Other]\nKey=kept\n");
  WriteText(Home() / "Lumb.db.ini", "[Old]\nPathDb=old\n");

  EXPECT_FALSE(Run(u"Vyr6"));

  EXPECT_EQ(ErrorMessage, u"БД не найдены!!!" + Context(u"Vyr6").HomeDir);
  EXPECT_EQ(Host.Events, (std::vector<std::string>{"ini Lumb.prog.ini", "beep 16"}));
  EXPECT_EQ(ReadText(Home() / "Lumb.db.ini"), "[Old]\nPathDb=old\n");
  const std::string settings = ReadText(Home() / "Lumb.prog.ini");
  EXPECT_NE(settings.find("[Other]\nKey=kept\n"), std::string::npos);
  EXPECT_NE(settings.find("[Lumx]"), std::string::npos);
  EXPECT_NE(settings.find("TempPath=" + platform::ToUtf8(Context(u"Vyr6").TempDir)),
            std::string::npos);
}

TEST_F(RunBootstrapTest, NoDatabaseOfGroupOneRewritesTheChildListAndCopiesNothing) {
  WriteText(Home() / "Lumb.db.ini", "[Removed]\nPathDb=gone\n");
  ListDatabase(u"MISSING");
  AddDatabase(u"ARCHIVE", 2, AllPrograms("group 2"));
  AddDatabase(u"EMPTY", 0, AllPrograms("group 0"));

  EXPECT_FALSE(Run(u"Start"));

  EXPECT_EQ(ErrorMessage, kNoGroupOne);
  EXPECT_EQ(Host.Events, (std::vector<std::string>{"ini Lumb.prog.ini", "remove Lumb.db.ini",
                                                   "list Lumb.db.ini"}));
  EXPECT_EQ(HomeFiles(), (std::set<std::string>{"Lumb.prog.ini", "Lumb.db.ini"}));
  const std::string list = SettingsText(ReadText(Home() / "Lumb.db.ini"));
  EXPECT_EQ(list.find("Removed"), std::string::npos);
  EXPECT_LT(list.find("[MISSING]"), list.find("[ARCHIVE]"));
  EXPECT_LT(list.find("[ARCHIVE]"), list.find("[EMPTY]"));
}

TEST_F(RunBootstrapTest, ProgramsComeFromTheFirstGroupOneDatabaseInListOrder) {
  AddDatabase(u"ARCHIVE", 2, AllPrograms("group 2"));
  std::vector<FileToStore> first = AllPrograms("first");
  first.push_back({u"first.dll", Bytes("first library")});
  AddDatabase(u"RU_VYR", 1, first);
  std::vector<FileToStore> second = AllPrograms("second");
  second.push_back({u"second.dll", Bytes("second library")});
  AddDatabase(u"EN_VYR", 1, second);

  EXPECT_TRUE(Run(u"Vyr67"));

  EXPECT_EQ(ErrorMessage, u"");
  EXPECT_EQ(Host.Events,
            (std::vector<std::string>{"ini Lumb.prog.ini", "list Lumb.db.ini", "save Lumb.Lumx.exe",
                                      "save Lumb.LoaderX.exe", "save Lumb.PrintX.exe",
                                      "save first.dll", "start Lumb.Lumx.exe"}));
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "first Lumb.Lumx.exe");
  EXPECT_EQ(ReadText(Home() / "Lumb.PrintX.exe"), "first Lumb.PrintX.exe");
  ASSERT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(Host.Starts[0].File, Context(u"Vyr67").HomeDir + u"Lumb.Lumx.exe");
  EXPECT_EQ(Host.Starts[0].Parameters, u"");
  EXPECT_FALSE(Host.Starts[0].DatabaseStillOpen);
}

TEST_F(RunBootstrapTest, AStartTheSystemRefusesIsTheErrorMessageWithPathAndReason) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("first"));
  Host.StartRefusal = u"Exec format error";

  EXPECT_FALSE(Run(u"Tavra6", {u"2", u"ru", u"6"}));

  const std::u16string loader = Context(u"Tavra6").HomeDir + u"Lumb.LoaderX.exe";
  EXPECT_EQ(ErrorMessage, u"Не удалось запустить " + loader + u": Exec format error");
  EXPECT_TRUE(IsShownErrorMessage(ErrorMessage));
  ASSERT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(Host.Starts[0].File, loader);
  EXPECT_EQ(ReadText(Home() / "Lumb.LoaderX.exe"), "first Lumb.LoaderX.exe")
      << "extracted all the same";
}

TEST_F(RunBootstrapTest, StopsAtTheFirstGroupOneDatabaseEvenWithoutThePrograms) {
  WriteText(Home() / "Lumb.LoaderX.exe", "older loader");
  AddDatabase(u"RU_VYR", 1, {{u"other.txt", Bytes("no programs here")}});
  AddDatabase(u"EN_VYR", 1, AllPrograms("later"));

  EXPECT_FALSE(Run(u"Tavra67", {u"2"}));

  EXPECT_EQ(ErrorMessage, u"Lumb.LoaderX.exe не найден!!!");
  // The manifest keeps what the database's listing showed, for the next start.
  EXPECT_EQ(HomeFiles(), (std::set<std::string>{"Lumb.prog.ini", "Lumb.db.ini", "Vyr.extracted",
                                                "Vyr.extracted.lock"}));
  EXPECT_TRUE(Host.Starts.empty());

  ErrorMessage.clear();
  EXPECT_FALSE(Run(u"Vyr6"));
  EXPECT_EQ(ErrorMessage, u"Lumb.Lumx.exe не найден!!!");
}

TEST_F(RunBootstrapTest, DatabaseThatDoesNotOpenIsPassedOver) {
  struct Damage {
    const char* Name;
    std::function<void(const fs::path& dbo, const fs::path& dbt, const fs::path& dbi)> Apply;
  };
  const Damage damages[] = {
      {"document file missing", [](auto& dbo, auto&, auto&) { fs::remove(dbo); }},
      {"ids file missing", [](auto&, auto& dbt, auto&) { fs::remove(dbt); }},
      {"dictionary file missing", [](auto&, auto&, auto& dbi) { fs::remove(dbi); }},
      {"document file not a database",
       [](auto& dbo, auto&, auto&) { WriteText(dbo, "not a database at all"); }},
  };
  std::vector<Damage> cases(std::begin(damages), std::end(damages));
  // Headers the library would crash on, in each of the three files.
  for (const HeaderDamage& header : kCrashingHeaderDamages) {
    cases.push_back({header.Name, [&header](auto& dbo, auto& dbt, auto& dbi) {
                       for (const fs::path& file : {dbo, dbt, dbi}) {
                         OverwriteBytes(file, header.Offset, header.Bytes);
                       }
                     }});
  }
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.Name);
    fs::remove_all(Program());
    fs::remove_all(Home());
    fs::create_directories(Home());
    AddDatabase(u"BROKEN", 1, AllPrograms("broken"));
    damage.Apply(DatabaseFile(u"BROKEN", ".dbo"), DatabaseFile(u"BROKEN", ".dbt"),
                 DatabaseFile(u"BROKEN", ".dbi"));
    AddDatabase(u"RU_VYR", 1, AllPrograms("good"));

    EXPECT_TRUE(Run(u"Start"));
    EXPECT_EQ(ReadText(Home() / "Lumb.Lumb.exe"), "good Lumb.Lumb.exe");
  }
}

TEST_F(RunBootstrapTest, WarmStartLeavesAnUnchangedChildListAloneAndReplacesAChangedOne) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  ASSERT_TRUE(Run(u"Vyr6"));
  const fs::path list = Home() / "Lumb.db.ini";
  const std::string written = ReadText(list);
  // A second name for the file: a deleted and rewritten list would lose it.
  fs::create_hard_link(list, Root.Path() / "list as it was");
  const fs::file_time_type writtenAt = fs::last_write_time(list);
  Host.Events.clear();
  Host.InUseQuestions = 0;

  EXPECT_TRUE(Run(u"Vyr6"));

  // Nothing written, deleted or asked: the warm start looks at no process,
  // and the child's settings already hold their values.
  EXPECT_EQ(Host.Events, (std::vector<std::string>{"start Lumb.Lumx.exe"}));
  EXPECT_EQ(Host.InUseQuestions, 0);
#ifndef _WIN32
  // The C runtime on Windows counts one link for every file.
  EXPECT_EQ(fs::hard_link_count(list), 2u);
#endif
  EXPECT_EQ(fs::last_write_time(list), writtenAt);
  EXPECT_EQ(ReadText(list), written);

  const char* const changes[] = {"one more byte\n", ""};
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    WriteText(list, written.substr(0, written.size() - 1) + change);
    Host.Events.clear();

    EXPECT_TRUE(Run(u"Vyr6"));

    EXPECT_EQ(Host.Events, (std::vector<std::string>{"remove Lumb.db.ini", "list Lumb.db.ini",
                                                     "start Lumb.Lumx.exe"}));
    EXPECT_EQ(ReadText(list), written);
  }
}

TEST_F(RunBootstrapTest, ProgramInUseStaysAndIsStartedAgain) {
  const FileHolder::Use uses[] = {FileHolder::Use::Execute, kLoadedUse};
  const SleeperProgram program = Sleeper();
  const std::string sleeper = ReadText(program.File);
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  for (const FileHolder::Use use : uses) {
    SCOPED_TRACE(static_cast<int>(use));
    const fs::path running = Home() / "Lumb.Lumx.exe";
    fs::remove(running);
    fs::copy_file(program.File, running);
    fs::permissions(running, fs::perms::owner_exec, fs::perm_options::add);
    const FileHolder holder(running, use, program.Arguments);
    Host.Starts.clear();

    EXPECT_TRUE(Run(u"Vyr6"));

    EXPECT_EQ(ReadText(running), sleeper);
    EXPECT_EQ(ReadText(Home() / "Lumb.LoaderX.exe"), "stored Lumb.LoaderX.exe");
    ASSERT_EQ(Host.Starts.size(), 1u);
    EXPECT_EQ(Host.Starts[0].File, platform::FromPath(running));
  }
}

TEST_F(RunBootstrapTest, OnlyStoredLibrariesAreCopiedOutBesideThePrograms) {
  std::vector<FileToStore> files = AllPrograms("stored");
  for (const char16_t* name :
       {u"abc.dll", u"z.dll", u"abc.dll.bak", u"nodot", u"readme.txt", u"dll", u"x.dllx"}) {
    files.push_back({name, Bytes(platform::ToUtf8(name))});
  }
  AddDatabase(u"RU_VYR", 1, files);
  // A name listed with capitals is read under its lower-cased name.
  PutStoredRecord(u"RU_VYR", u"abc.DLL", Bytes("upper"));

  EXPECT_TRUE(Run(u"Start"));

  std::set<std::string> expected{"Lumb.prog.ini",   "Lumb.db.ini",     "Lumb.Lumb.exe",
                                 "Lumb.Loader.exe", "Lumb.PrintB.exe", "abc.DLL",
                                 "z.dll",           "Vyr.extracted",   "Vyr.extracted.lock"};
  std::set<std::string> found = HomeFiles();
#ifdef _WIN32
  // Names that differ in case only are one file on Windows, under the name it
  // was first written with; the one written last gives the bytes.
  EXPECT_EQ(found.erase("abc.DLL") + found.erase("abc.dll"), 1u);
  found.insert("abc.DLL");
#else
  expected.insert("abc.dll");
#endif
  EXPECT_EQ(found, expected);
  EXPECT_EQ(ReadText(Home() / "abc.DLL"), "abc.dll");
}

TEST(LoaderParameterTextTest, FirstFiveParametersEachAfterABlank) {
  struct Case {
    std::vector<std::u16string> Parameters;
    std::u16string_view Text;
  };
  const Case cases[] = {
      {{}, u"0"},
      {{u"2", u"ru", u"6"}, u" 2 ru 6"},
      {{u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, u" 1 2 3 4 5"},
      {{u"a b", u"c"}, u" a b c"},
      {{u""}, u" "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoaderParameterText(c.Parameters), c.Text);
  }
}

TEST_F(RunBootstrapTest, NameDecidesSectionProgramAndParameters) {
  struct Case {
    std::u16string_view ExeFileName;
    std::string_view Section;
    std::u16string_view Started;
    std::u16string_view Parameters;
  };
  const Case cases[] = {
      {u"Tavra67", "[Lumx]", u"Lumb.LoaderX.exe", u" 2 ru 6"},
      {u"Tavra6", "[Lumx]", u"Lumb.LoaderX.exe", u" 2 ru 6"},
      {u"Vyr67", "[Lumx]", u"Lumb.Lumx.exe", u""},
      {u"Vyr6", "[Lumx]", u"Lumb.Lumx.exe", u""},
      {u"tavra6", "[Lumb]", u"Lumb.Lumb.exe", u""},
      {u"Start", "[Lumb]", u"Lumb.Lumb.exe", u""},
  };
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.ExeFileName));
    fs::remove_all(Home());
    fs::create_directories(Home());
    Host.Starts.clear();

    EXPECT_TRUE(Run(c.ExeFileName, {u"2", u"ru", u"6"}));

    const LauncherRole role = SelectRole(RoleFileName(c.ExeFileName));
    EXPECT_EQ(ReadText(Home() / platform::ToPath(role.PrintExe)),
              "stored " + platform::ToUtf8(role.PrintExe));
    EXPECT_NE(SettingsText(ReadText(Home() / "Lumb.prog.ini")).find(c.Section), std::string::npos);
    ASSERT_EQ(Host.Starts.size(), 1u);
    EXPECT_EQ(Host.Starts[0].File, Context(c.ExeFileName).HomeDir + std::u16string(c.Started));
    EXPECT_EQ(Host.Starts[0].Parameters, c.Parameters);
  }
}

TEST_F(RunBootstrapTest, LoaderWithoutParametersGetsZero) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  EXPECT_TRUE(Run(u"Tavra6"));
  ASSERT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(Host.Starts[0].Parameters, u"0");
}

// Every file below the folder, by its path relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    files.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return files;
}

TEST_F(RunBootstrapTest, UnsafeStoredNamesAreNeverWrittenAndTheLaunchGoesOn) {
  const std::u16string unsafeNames[] = {u"../x.dll", u"..\\x.dll", u"a\\..\\..\\x.dll",
                                        u"a/../../x.dll", u"/x.dll", u"\\x.dll", u"C:\\x.dll", u"",
                                        u".", u"..", u"x\u0001.dll", u"x\n.dll",
                                        // A lone surrogate: no file name here holds it, and the
                                        // manifest could not name the file it was extracted to.
                                        u"x\xD800.dll", u"\xDC00y.dll"};
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  for (const std::u16string& name : unsafeNames) {
    PutStoredRecord(u"RU_VYR", name, Bytes("escaped"));
  }
  {
    TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
    std::vector<std::u16string> listed;
    ASSERT_EQ(document.ListStoredFiles(listed), 0);
    // Every name reaches the copy rule; an empty one the listing passes over.
    for (const std::u16string& name : unsafeNames) {
      if (name.empty()) continue;
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
          << "[" << platform::ToUtf8(name) << "]";
    }
  }
  fs::create_directories(Home() / "a");
  const std::set<std::string> before = FilesBelow(Root.Path());

  EXPECT_TRUE(Run(u"Vyr6"));

  std::set<std::string> added;
  for (const std::string& file : FilesBelow(Root.Path())) {
    if (!before.contains(file)) added.insert(file);
  }
  EXPECT_EQ(added,
            (std::set<std::string>{"home/Lumb.prog.ini", "home/Lumb.db.ini", "home/Lumb.Lumx.exe",
                                   "home/Lumb.LoaderX.exe", "home/Lumb.PrintX.exe",
                                   "home/Vyr.extracted", "home/Vyr.extracted.lock"}));
  // Outside the test's folder a file of that name may exist of its own: only
  // the stored bytes would show an escape.
  for (const fs::path& outside : {fs::path("/x.dll"), Root.Path().parent_path() / "x.dll"}) {
    EXPECT_FALSE(fs::exists(outside) && ReadText(outside) == "escaped") << outside;
  }
  EXPECT_EQ(Host.Starts.size(), 1u);
}

// What a run killed while saving left in the home folder goes at the next
// start, first thing; a save of another run still holding its file, a save
// begun a moment ago and files that merely resemble the naming stay.
TEST_F(RunBootstrapTest, TemporaryFilesLeftByAnInterruptedSaveGoAtTheNextStart) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const char* leftOver[] = {".Lumb.Lumb.exe.vyrsave-Ab12Cd", ".Lumb.db.ini.vyrsave-000000"};
  const char* kept[] = {".Lumb.prog.ini.vyrsave-HeLd00", ".Lumb.Lumb.exe.vyrsave-Ab12C",
                        ".Lumb.Lumb.exe.Ab12Cd", "notes.vyrsave-Ab12Cd"};
  for (const char* name : leftOver) WriteText(Home() / name, "left by a killed run");
  for (const char* name : kept) WriteText(Home() / name, "not left over");
  for (const auto& entry : fs::directory_iterator(Home())) fs::last_write_time(entry, old);
  WriteText(Home() / ".Lumb.PrintX.exe.vyrsave-NeW000", "a save begun a moment ago");
  const FileHolder holder(Home() / kept[0], FileHolder::Use::Open);

  EXPECT_TRUE(Run(u"Vyr6"));

  // First of all: the two left over go, the one held open is kept.
  ASSERT_GE(Host.Events.size(), 3u);
  EXPECT_EQ(std::set<std::string>(Host.Events.begin(), Host.Events.begin() + 3),
            (std::set<std::string>{std::string("remove ") + leftOver[0],
                                   std::string("remove ") + leftOver[1],
                                   std::string("keep ") + kept[0]}));
  const std::set<std::string> files = HomeFiles();
  for (const char* name : leftOver) EXPECT_FALSE(files.contains(name)) << name;
  for (const char* name : kept) EXPECT_TRUE(files.contains(name)) << name;
  EXPECT_TRUE(files.contains(".Lumb.PrintX.exe.vyrsave-NeW000"));
}

// Stores the files into the database in place, as another program writing it
// while starts read it would; each file padded so that the file grows.
void StoreInPlace(const fs::path& document, const std::vector<FileToStore>& files) {
  TDocFile file(platform::FromPath(document), 0);
  ASSERT_EQ(0, file.GetStatus());
  for (const FileToStore& stored : files) {
    std::vector<std::uint8_t> bytes = stored.Bytes;
    bytes.resize(bytes.size() + 100000, '.');
    ASSERT_EQ(0, StoreFile(file, stored.Name, bytes));
  }
}

std::string Padded(std::string_view text) {
  return std::string(text) + std::string(100000, '.');
}

// A writer that changes the database while the launcher reads it: the read is
// noticed as one across a change, the database read again, and every file
// written comes whole from the new state.
TEST_F(RunBootstrapTest, ADatabaseChangedWhileItIsReadIsReadAgain) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("first"));
  bool changed = false;
  Host.AfterSave = [&](const std::string& name) {
    if (name != "Lumb.Lumx.exe" || changed) return;
    changed = true;
    StoreInPlace(DatabaseFile(u"RU_VYR", ".dbo"), AllPrograms("second"));
  };

  EXPECT_TRUE(Run(u"Vyr6"));

  EXPECT_EQ(Host.Opened, (std::vector<std::string>{"RU_VYR", "RU_VYR"}));
  for (const char* name : {"Lumb.Lumx.exe", "Lumb.LoaderX.exe", "Lumb.PrintX.exe"}) {
    EXPECT_EQ(ReadText(Home() / name), Padded(std::string("second ") + name)) << name;
  }
  EXPECT_EQ(Host.Starts.size(), 1u);
}

// A database that changes under every attempt: after the last one, nothing
// read across a change is saved or started; the failure is the usual one.
TEST_F(RunBootstrapTest, ADatabaseThatKeepsChangingIsNeverReadAcrossAChange) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("first"));
  int round = 0;
  Host.AfterSave = [&](const std::string& name) {
    if (name == "Lumb.Lumx.exe") {
      StoreInPlace(DatabaseFile(u"RU_VYR", ".dbo"),
                   AllPrograms("round " + std::to_string(++round)));
    }
  };

  EXPECT_FALSE(Run(u"Tavra6", {u"2"}));

  EXPECT_EQ(ErrorMessage, u"Lumb.LoaderX.exe не найден!!!");
  EXPECT_EQ(Host.Opened.size(), 4u);
  EXPECT_FALSE(fs::exists(Home() / "Lumb.LoaderX.exe"));
  EXPECT_EQ(ExtractionManifest::Load(Context(u"Tavra6").HomeDir).Find(u"Lumb.LoaderX.exe"),
            nullptr);
  EXPECT_TRUE(Host.Starts.empty());
}

// The new bytes are decoded before the old program goes: a read that fails
// leaves the last good copy in place, yet it is not started, as the stored
// program could not be read.
TEST_F(RunBootstrapTest, AReadThatFailsKeepsTheLastGoodProgramButStartsNothing) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  {
    TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
    ASSERT_EQ(0, PutRawRecord(document, *MakeStoredFileKey(0, u"Lumb.Lumx.exe", 0),
                              Bytes("no bzip2 stream")));
  }
  WriteText(Home() / "Lumb.Lumx.exe", "last good program");

  EXPECT_FALSE(Run(u"Vyr6"));

  EXPECT_EQ(ErrorMessage, u"Lumb.Lumx.exe не найден!!!");
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "last good program");
  EXPECT_TRUE(Host.Starts.empty());
}

// With nothing to extract a warm start writes nothing at all, so a home folder
// that takes no write (a full disk, a read-only share) still starts the child.
TEST_F(RunBootstrapTest, AWarmStartOnAFullHomeFolderStartsTheChild) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  ASSERT_TRUE(Run(u"Vyr6"));
  Host.HomeIsFull = true;
  Host.Starts.clear();

  EXPECT_TRUE(Run(u"Vyr6")) << platform::ToUtf8(ErrorMessage);

  EXPECT_EQ(Host.Starts.size(), 1u);
}

// The manifest learns of each file as it lands: a start that dies midway costs
// the next one only the files it had not written.
TEST_F(RunBootstrapTest, AStartThatDiesMidwayHasRecordedWhatLanded) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  Host.AfterSave = [](const std::string& name) {
    if (name == "Lumb.PrintX.exe") throw std::runtime_error("killed");
  };
  EXPECT_THROW(Run(u"Vyr6"), std::runtime_error);
  Host.AfterSave = nullptr;
  Host.Events.clear();

  EXPECT_TRUE(Run(u"Vyr6"));

  EXPECT_EQ(Host.Findings.at("Lumb.Lumx.exe"), FileFinding::KeptAfterContentCheck);
  EXPECT_EQ(Host.Findings.at("Lumb.LoaderX.exe"), FileFinding::KeptAfterContentCheck);
  EXPECT_EQ(Host.Findings.at("Lumb.PrintX.exe"), FileFinding::Written);
}

TEST_F(RunBootstrapTest, FailedWriteEndsTheRunWithoutAMessage) {
  AddDatabase(u"RU_VYR", 1, AllPrograms("stored"));
  // A folder where the print program should be written.
  fs::create_directories(Home() / "Lumb.PrintX.exe");
  try {
    Run(u"Vyr6");
    FAIL() << "no error raised";
  } catch (const platform::PlatformError& error) {
    EXPECT_EQ(
        std::string(error.what())
            .rfind("Cannot create file \"" + (Home() / "Lumb.PrintX.exe").string() + "\". ", 0),
        0u)
        << error.what();
  }
  EXPECT_EQ(ErrorMessage, u"");
  EXPECT_TRUE(Host.Starts.empty());

  // A home folder below a regular file: the first write already fails.
  WriteText(Root.Path() / "file", "");
  LauncherContext context = Context(u"Vyr6");
  context.HomeDir = platform::FromPath(Root.Path() / "file" / "home") + platform::kPathSeparator;
  EXPECT_THROW(RunBootstrap(context, {}, Host, ErrorMessage), platform::PlatformError);
  EXPECT_EQ(ErrorMessage, u"");
}

}  // namespace

// The publisher check: an installation that names a key starts only programs
// whose bytes its publisher signed, from a database whose signature record
// holds for that key, that database and a sequence number not below the last.
class SignedRunBootstrapTest : public RunBootstrapTest {
 protected:
  SignedRunBootstrapTest() {
    Files = AllPrograms("signed");
    Files.push_back({u"a.dll", Bytes("signed library")});
    AddDatabase(u"RU_VYR", 1, Files);
    Sign(u"RU_VYR", 5);
  }

  void Sign(std::u16string_view database, std::uint64_t sequence,
            std::u16string_view recordFor = {}, const SecretSeed* seed = nullptr,
            std::int32_t group = 1) {
    const SignatureRecord record =
        SignatureRecordOf(recordFor.empty() ? database : recordFor, sequence, Files, group);
    StoreSignatureRecord(DatabaseFolder(database), database,
                         EncodeSignedRecord(record, seed ? *seed : Publisher));
  }
  // A sibling database of an older release, its programs saying "older",
  // signed by the publisher for that group.
  void AddOlderRelease(std::u16string_view database, std::int32_t listedGroup,
                       std::int32_t signedGroup, std::uint64_t sequence) {
    const std::vector<FileToStore> older = AllPrograms("older");
    AddDatabase(database, listedGroup, older);
    StoreSignatureRecord(
        DatabaseFolder(database), database,
        EncodeSignedRecord(SignatureRecordOf(database, sequence, older, signedGroup), Publisher));
  }
  void Store(std::u16string_view name, std::string_view content) {
    TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
    ASSERT_EQ(0, StoreFile(document, name, Bytes(content)));
  }

  bool RunSigned(std::u16string_view name = u"Vyr6") {
    LauncherContext context = Context(name);
    context.PublisherKey = platform::FromUtf8(ToBase64(Publisher.Public()));
    return RunBootstrap(context, {}, Host, ErrorMessage);
  }
  bool Saved(const std::string& name) const {
    return std::find(Host.Events.begin(), Host.Events.end(), "save " + name) != Host.Events.end();
  }

  SecretSeed Publisher = SecretSeed::Generate();
  std::vector<FileToStore> Files;
};

constexpr std::u16string_view kNotSigned = u"Подпись БД RU_VYR неверна или отсутствует";

TEST_F(SignedRunBootstrapTest, SignedInstallationStartsAndKeepsTheSequence) {
  EXPECT_TRUE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"");
  ASSERT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");
  EXPECT_EQ(ReadText(Home() / "a.dll"), "signed library");
  const std::u16string installation =
      PublisherCheck::FromSetting(u"", platform::FromPath(Program() / "Vyr6.db.ini"))
          .Installation();
  EXPECT_NE(ReadText(Home() / "Vyr.accepted").find("\t5\t" + platform::ToUtf8(installation) + "\n"),
            std::string::npos);

  // The warm start keeps what it checked, and still starts it.
  Host.Events.clear();
  EXPECT_TRUE(RunSigned());
  EXPECT_FALSE(Saved("Lumb.Lumx.exe"));
  EXPECT_FALSE(Saved("a.dll"));
  EXPECT_EQ(Host.Starts.size(), 2u);
}

// Under the check the record is verified at every start, and a file is kept
// by the signed hash it was written from: a database signed again with one
// file changed costs that file's read alone.
TEST_F(SignedRunBootstrapTest, ADatabaseSignedAgainWithOneFileChangedCostsThatFileAlone) {
  EXPECT_TRUE(RunSigned());
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_TRUE(RunSigned());  // the stamps of the files written are recorded settled
  Files.back() = {u"a.dll", Bytes("library, second release")};
  Store(u"a.dll", "library, second release");
  Sign(u"RU_VYR", 6);
  Host.Findings.clear();

  EXPECT_TRUE(RunSigned());

  EXPECT_EQ(Host.Findings.at("a.dll"), FileFinding::Written);
  for (const char* name : {"Lumb.Lumx.exe", "Lumb.LoaderX.exe", "Lumb.PrintX.exe"}) {
    EXPECT_EQ(Host.Findings.at(name), FileFinding::KeptByStamps) << name;
  }
  EXPECT_EQ(ReadText(Home() / "a.dll"), "library, second release");
  EXPECT_EQ(Host.Starts.size(), 3u);
}

TEST_F(SignedRunBootstrapTest, FilesFromARunWithoutTheCheckAreWrittenAgainChecked) {
  EXPECT_TRUE(Run(u"Vyr6"));
  Host.Events.clear();
  EXPECT_TRUE(RunSigned());
  EXPECT_TRUE(Saved("Lumb.Lumx.exe"));
  EXPECT_TRUE(Saved("a.dll"));
}

TEST_F(SignedRunBootstrapTest, RefusedDatabaseIsReportedAndNothingIsExtracted) {
  const SecretSeed other = SecretSeed::Generate();
  struct Case {
    const char* What;
    std::function<void()> Apply;
  };
  const Case cases[] = {
      {"record removed",
       [&] {
         TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
         ASSERT_EQ(0, DeleteStoredFile(document, kSignatureRecordName));
       }},
      {"signed by another key", [&] { Sign(u"RU_VYR", 6, {}, &other); }},
      {"copied from another database", [&] { Sign(u"RU_VYR", 6, u"KZ_VYR"); }},
      {"signed for another group", [&] { Sign(u"RU_VYR", 6, {}, nullptr, 2); }},
      {"20000 chunks of zeros",
       [&] {
         TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
         ASSERT_EQ(0, StoreRecordOfManyChunks(document, 20000));
       }},
      {"damaged record",
       [&] {
         std::vector<std::uint8_t> bytes =
             EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", 6, Files), Publisher);
         bytes[10] ^= 1;
         StoreSignatureRecord(DatabaseFolder(u"RU_VYR"), u"RU_VYR", bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sign(u"RU_VYR", 5);
    fs::remove_all(Home());
    fs::create_directories(Home());
    c.Apply();
    ErrorMessage.clear();
    Host.Starts.clear();
    EXPECT_FALSE(RunSigned());
    EXPECT_EQ(ErrorMessage, kNotSigned);
    EXPECT_TRUE(Host.Starts.empty());
    EXPECT_EQ(HomeFiles(), (std::set<std::string>{"Lumb.prog.ini", "Lumb.db.ini"}));
  }
}

TEST_F(SignedRunBootstrapTest, UnsignedOrChangedFilesAreNotWritten) {
  WriteText(Home() / "a.dll", "older library");
  Store(u"b.dll", "added library");
  Store(u"a.dll", "replaced library");
  EXPECT_TRUE(RunSigned());
  EXPECT_EQ(HomeFiles().count("a.dll"), 0u);
  EXPECT_EQ(HomeFiles().count("b.dll"), 0u);
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");

  // One byte changed in the stored program to start: the signed copy in the
  // home folder, written from bytes that matched the record, stays and starts;
  // without it the changed bytes are not written and the program is not found.
  Store(u"Lumb.Lumx.exe", "signed Lumb.Lumx.exf");
  Host.Starts.clear();
  EXPECT_TRUE(RunSigned());
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");
  EXPECT_EQ(Host.Starts.size(), 1u);
  fs::remove(Home() / "Lumb.Lumx.exe");
  Host.Starts.clear();
  EXPECT_FALSE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"Lumb.Lumx.exe не найден!!!");
  EXPECT_TRUE(Host.Starts.empty());
  EXPECT_EQ(HomeFiles().count("Lumb.Lumx.exe"), 0u);
}

TEST_F(SignedRunBootstrapTest, OlderSequenceAfterANewerOneIsRefused) {
  Sign(u"RU_VYR", 7);
  EXPECT_TRUE(RunSigned());
  Sign(u"RU_VYR", 6);
  Host.Starts.clear();
  EXPECT_FALSE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"Подпись БД RU_VYR устарела: номер 6 меньше принятого ранее 7");
  EXPECT_TRUE(Host.Starts.empty());
  Sign(u"RU_VYR", 7);
  ErrorMessage.clear();
  EXPECT_TRUE(RunSigned());
}

// The sibling attacks: a database of an older release, signed by the same
// publisher, never serves once a newer one was accepted for the installation,
// whichever way it comes to be the first of group 1.
TEST_F(SignedRunBootstrapTest, AGroupFlipBringsBackNoOlderRelease) {
  struct Case {
    const char* What;
    std::int32_t SignedGroup;  // of KZ_VYR's older release
    std::u16string Message;
  };
  const Case cases[] = {
      {"a database signed for group 2", 2, u"Подпись БД KZ_VYR неверна или отсутствует"},
      {"a release signed when it was of group 1", 1,
       u"Подпись БД KZ_VYR устарела: номер 3 меньше принятого ранее 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(Program());
    fs::remove_all(Home());
    fs::create_directories(Home());
    AddDatabase(u"RU_VYR", 1, Files);
    Sign(u"RU_VYR", 5);
    AddOlderRelease(u"KZ_VYR", 2, c.SignedGroup, 3);
    ErrorMessage.clear();
    Host.Starts.clear();
    ASSERT_TRUE(RunSigned());

    // Both descriptors' group bytes flipped by a writer of the database folder.
    SetDatabaseGroup(DatabaseFolder(u"RU_VYR"), u"RU_VYR", 2);
    SetDatabaseGroup(DatabaseFolder(u"KZ_VYR"), u"KZ_VYR", 1);
    EXPECT_FALSE(RunSigned());
    EXPECT_EQ(ErrorMessage, c.Message);
    EXPECT_EQ(Host.Starts.size(), 1u);
    EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");
  }
}

TEST_F(SignedRunBootstrapTest, ADeletedServingDatabaseBringsBackNoOlderRelease) {
  AddOlderRelease(u"KZ_VYR", 1, 1, 3);
  ASSERT_TRUE(RunSigned());
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");

  fs::remove_all(Program() / "Db" / "RU_VYR");
  EXPECT_FALSE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"Подпись БД KZ_VYR устарела: номер 3 меньше принятого ранее 5");
  EXPECT_EQ(Host.Starts.size(), 1u);
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");

  // Signed again by the publisher, with a number not below the one accepted, it serves.
  StoreSignatureRecord(
      DatabaseFolder(u"KZ_VYR"), u"KZ_VYR",
      EncodeSignedRecord(SignatureRecordOf(u"KZ_VYR", 5, AllPrograms("older")), Publisher));
  ErrorMessage.clear();
  EXPECT_TRUE(RunSigned());
  EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "older Lumb.Lumx.exe");
}

// Two installations with one home folder and one database name keep a floor
// each: neither locks the other out, and neither's database, copied into the
// other's folder, passes for a newer one there.
TEST_F(SignedRunBootstrapTest, InstallationsSharingAHomeFolderKeepAFloorEach) {
  const fs::path second = Root.Path() / "second";
  LauncherContext other = Context(u"Vyr6");
  other.ExeDir = platform::FromPath(second) + platform::kPathSeparator;
  other.PublisherKey = platform::FromUtf8(ToBase64(Publisher.Public()));
  const std::u16string otherFolder = platform::FromPath(second / "Db" / "RU_VYR") + u"/";
  const std::vector<FileToStore> older = AllPrograms("older");
  WriteInstalledDatabase(otherFolder, u"RU_VYR", 1, older);
  StoreSignatureRecord(otherFolder, u"RU_VYR",
                       EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", 3, older), Publisher));
  AddDatabaseToList(platform::FromPath(second / "Vyr6.db.ini"), u"RU_VYR");

  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(RunSigned());
    EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "signed Lumb.Lumx.exe");
    EXPECT_TRUE(RunBootstrap(other, {}, Host, ErrorMessage)) << platform::ToUtf8(ErrorMessage);
    EXPECT_EQ(ReadText(Home() / "Lumb.Lumx.exe"), "older Lumb.Lumx.exe");
  }
  for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
    fs::remove(DatabaseFile(u"RU_VYR", extension));
    fs::copy_file(second / "Db" / "RU_VYR" / (std::string("RU_VYR") + extension),
                  DatabaseFile(u"RU_VYR", extension));
  }
  EXPECT_FALSE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"Подпись БД RU_VYR устарела: номер 3 меньше принятого ранее 5");
}

TEST_F(SignedRunBootstrapTest, ARecordOfTheFirstLayoutIsRefusedWithItsOwnMessage) {
  StoreSignatureRecord(DatabaseFolder(u"RU_VYR"), u"RU_VYR",
                       FirstLayoutRecord(u"RU_VYR", 5, Publisher));
  EXPECT_FALSE(RunSigned());
  EXPECT_EQ(ErrorMessage, u"Подпись БД RU_VYR прежнего формата: БД нужно подписать заново");
  EXPECT_TRUE(Host.Starts.empty());
}

// Nothing unsigned beside a signed program: a library or program of the
// family left from before the check, or from a release that dropped it, goes;
// the child's settings, the bookkeeping and the user's files stay.
TEST_F(SignedRunBootstrapTest, ALeftoverLibraryOrProgramIsRemovedBeforeTheStart) {
  WriteText(Home() / "old.dll", "left from before the check");
  WriteText(Home() / "OLD2.DLL", "left from before the check");
  WriteText(Home() / "notes.txt", "the user's");
  WriteText(Home() / "Lumb.Lumb.exe", "another family's program");
  EXPECT_TRUE(Run(u"Vyr6"));  // without the check nothing is removed
  EXPECT_TRUE(fs::exists(Home() / "old.dll"));

  EXPECT_TRUE(RunSigned());
  EXPECT_EQ(HomeFiles(), (std::set<std::string>{"Lumb.prog.ini", "Lumb.db.ini", "Vyr.extracted",
                                                "Vyr.extracted.lock", "Vyr.accepted", "notes.txt",
                                                "Lumb.Lumb.exe", "Lumb.Lumx.exe",
                                                "Lumb.LoaderX.exe", "Lumb.PrintX.exe", "a.dll"}));
  EXPECT_EQ(Host.Starts.size(), 2u);

  // The next release drops a.dll and the print program.
  Files.erase(std::remove_if(Files.begin(), Files.end(),
                             [](const FileToStore& file) {
                               return file.Name == u"a.dll" || file.Name == u"Lumb.PrintX.exe";
                             }),
              Files.end());
  {
    TDocFile document(platform::FromPath(DatabaseFile(u"RU_VYR", ".dbo")), 0);
    ASSERT_EQ(0, DeleteStoredFile(document, u"a.dll"));
    ASSERT_EQ(0, DeleteStoredFile(document, u"Lumb.PrintX.exe"));
  }
  Sign(u"RU_VYR", 6);
  EXPECT_TRUE(RunSigned());
  EXPECT_FALSE(fs::exists(Home() / "a.dll"));
  EXPECT_FALSE(fs::exists(Home() / "Lumb.PrintX.exe"));
  EXPECT_TRUE(fs::exists(Home() / "Lumb.Lumx.exe"));
  EXPECT_EQ(Host.Starts.size(), 3u);
}

TEST_F(SignedRunBootstrapTest, ALeftoverLibraryInUseRefusesTheStart) {
  WriteText(Home() / "old.dll", "left from before the check");
  {
    const FileHolder holder(Home() / "old.dll", kLoadedUse);
    EXPECT_FALSE(RunSigned());
    EXPECT_EQ(ErrorMessage, u"Не могу удалить " + platform::FromPath(Home()) +
                                platform::kPathSeparator + u"old.dll");
    EXPECT_TRUE(Host.Starts.empty());
    EXPECT_TRUE(fs::exists(Home() / "old.dll"));
  }
  ErrorMessage.clear();
  EXPECT_TRUE(RunSigned());
  EXPECT_FALSE(fs::exists(Home() / "old.dll"));
}

TEST_F(SignedRunBootstrapTest, KeyThatIsNotValidStopsBeforeAnythingIsWritten) {
  for (const std::u16string& key :
       {std::u16string(u"not a key"),
        platform::FromUtf8(ToBase64(Bytes("31 bytes only, short!!!!!!!!!!")))}) {
    LauncherContext context = Context(u"Vyr6");
    context.PublisherKey = key;
    EXPECT_FALSE(RunBootstrap(context, {}, Host, ErrorMessage));
    EXPECT_EQ(ErrorMessage, u"Неверный ключ PublisherKey в " + context.ExeDir + u"Vyr6.prog.ini");
    EXPECT_TRUE(Host.Events.empty());
    EXPECT_TRUE(HomeFiles().empty());
  }
}
