// vyrdb check on fixture installations written with the storage library's
// writing side: what each program would do, and that nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "BootstrapHost.h"
#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "DemoInstallation.h"
#include "FileHolder.h"
#include "FilesOnlyHost.h"
#include "InstallationWriter.h"
#include "LauncherContext.h"
#include "RoleTable.h"
#include "RunBootstrap.h"
#include "TempDir.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;
using vyrdbtest::SnapshotTree;
using vyrdbtest::WriteBytes;

namespace {

// Builds a small shell script that echoes the tag, so each stored file's content differs by name;
// Script("b.dll") is the 21 bytes the warm-start test reports for b.dll.
std::vector<std::uint8_t> Script(const std::string& tag) {
  const std::string text = "#!/bin/sh\necho " + tag + "\n";
  return {text.begin(), text.end()};
}

// A program folder with settings for the role names of both families, the
// databases below Db/ and the home and temporary folders beside it.
class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Program);
    fs::create_directories(Home);
    // Each of the four sections gets the same home and temporary folders; Start and Tavra7 go into
    // Vyr7.prog.ini, and Vyr6 and Tavra6 go into Vyr6.prog.ini.
    for (const char* section : {"Start", "Vyr6", "Tavra6", "Tavra7"}) {
      const std::u16string settings =
          std::string(section) == "Start" || std::string(section) == "Tavra7" ? u"Vyr7.prog.ini"
                                                                              : u"Vyr6.prog.ini";
      WriteFolderSettings(platform::FromPath(Program) + u"/" + settings,
                          platform::FromUtf8(section), platform::FromPath(Home),
                          platform::FromPath(Temp));
    }
  }

  // Writes the database below Db/ and lists it in the list file.
  void AddDatabase(const std::string& name, std::int32_t group,
                   const std::vector<std::string>& storedNames,
                   const std::u16string& listFile = u"Vyr7.db.ini") {
    // Each stored name becomes a file whose content is Script of that name.
    std::vector<FileToStore> files;
    for (const std::string& stored : storedNames) {
      files.push_back({platform::FromUtf8(stored), Script(stored)});
    }
    // After the database is written, ListOnly appends its name, so the order of calls is the order
    // the check walks the list in.
    WriteInstalledDatabase(platform::FromPath(Program / "Db" / name) + u"/",
                           platform::FromUtf8(name), group, files);
    ListOnly(name, listFile);
  }
  // Lists a name without writing any database, so the check reports it as not opening because its
  // .dbo file is absent.
  void ListOnly(const std::string& name, const std::u16string& listFile = u"Vyr7.db.ini") {
    AddDatabaseToList(platform::FromPath(Program) + u"/" + listFile, platform::FromUtf8(name));
  }

  // Runs check and proves that it wrote nothing; the report and whether it
  // raised (the one-line failure, always a finding).
  std::string Check(const std::string& as, std::optional<std::string>* failure = nullptr,
                    bool json = false) {
    // The snapshot is compared after the try block, so the check must write nothing whether it
    // succeeds or raises.
    const auto before = SnapshotTree(Dir.Path());
    std::ostringstream out;
    try {
      CheckCommand({Program.string(), as, json}, out);
      // Cleared on success so that a failure from an earlier call in the same test, which reuses
      // the slot, does not linger.
      if (failure) failure->reset();
    } catch (const CommandError& error) {
      // Every raise must be a finding; with no slot given, a raise fails the test instead of being
      // expected.
      EXPECT_EQ(error.Exit(), ExitCode::Finding);
      if (failure)
        *failure = error.what();
      else
        ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(SnapshotTree(Dir.Path()), before);
    return out.str();
  }

  // HomeFile("") gives the home folder with its trailing separator, the way the report writes it.
  std::string HomeFile(const std::string& name) const { return (Home / name).string(); }
  // A folder as the report shows it, ending in the system's separator.
  static std::string FolderText(const fs::path& folder) {
    return folder.string() + static_cast<char>(platform::kPathSeparator);
  }

  // Declared before the three paths because members are built in declaration order, and the paths
  // read Dir.Path().
  TempDir Dir;
  fs::path Program = Dir.Path() / "program";
  fs::path Home = Dir.Path() / "home";
  fs::path Temp = Dir.Path() / "temp";
};

// Substring checks; on failure they print the text looked for and the whole report.
#define EXPECT_REPORTS(report, text) \
  EXPECT_NE((report).find(text), std::string::npos) << "missing: " << (text) << "\n" << (report)
#define EXPECT_NOT_REPORTS(report, text) \
  EXPECT_EQ((report).find(text), std::string::npos) << "present: " << (text) << "\n" << (report)

// The list order is KZ_VYR (group 2), GONE (no folder), RU_VYR (group 1), EN_VYR (group 1), so
// RU_VYR is the first group-1 database that opens and is the one picked.
TEST_F(CheckCommandTest, TheLauncherPicksTheFirstGroupOneDatabaseAndStartsTheRetrievalProgram) {
  AddDatabase("KZ_VYR", 2, {"lumb.lumb.exe"});
  ListOnly("GONE");
  AddDatabase(
      "RU_VYR", 1,
      {"lumb.lumb.exe", "lumb.printb.exe", "lumb.loader.exe", "abc.DLL", "abc.dll.bak", "readme"});
  AddDatabase("EN_VYR", 1, {"lumb.lumb.exe", "en.dll"});
  // A stale database list already in the home folder, which the report says the run would replace.
  WriteBytes(Home / "Lumb.db.ini", {'o', 'l', 'd'});

  const std::string report = Check("Start");
  // The stored name lumb.lumb.exe appears in the report as Lumb.Lumb.exe.
  EXPECT_REPORTS(report, "program: the launcher as " + platform::ToUtf8(RoleFileName(u"Start")) +
                             ": family Lumb, starts Lumb.Lumb.exe");
  EXPECT_REPORTS(report, "home folder: " + HomeFile(""));
  EXPECT_REPORTS(report,
                 "1. KZ_VYR (" + FolderText(Program / "Db" / "KZ_VYR") + "): opens, group 2");
  EXPECT_REPORTS(report, "2. GONE (" + FolderText(Program / "Db" / "GONE") +
                             "): does not open: " + FolderText(Program / "Db" / "GONE") +
                             "GONE.dbo: No such file or directory");
  EXPECT_REPORTS(report, "3. RU_VYR (");
  EXPECT_REPORTS(report, "would write TempPath=" + FolderText(Temp) + " into section [Lumb] of " +
                             HomeFile("Lumb.prog.ini"));
  EXPECT_REPORTS(report, "would replace " + HomeFile("Lumb.db.ini") + " (the database list above)");
  EXPECT_REPORTS(report, "from the database RU_VYR (");
  EXPECT_REPORTS(report, "would write " + HomeFile("Lumb.Lumb.exe") + " (");
  EXPECT_REPORTS(report, "would write " + HomeFile("Lumb.PrintB.exe") + " (");
  EXPECT_REPORTS(report, "would write " + HomeFile("abc.dll") + " (");
  // Nothing comes from the stored names other than the .exe and .dll ones, nor from EN_VYR, which
  // follows the picked database.
  EXPECT_NOT_REPORTS(report, "readme");
  EXPECT_NOT_REPORTS(report, "abc.dll.bak");
  EXPECT_NOT_REPORTS(report, "en.dll");
  EXPECT_REPORTS(report, "database it would pick: RU_VYR (");
  EXPECT_REPORTS(report, "would start " + HomeFile("Lumb.Lumb.exe") + " without parameters");
  EXPECT_REPORTS(report, "outcome: starts its program");
}

TEST_F(CheckCommandTest, TheJsonReportHoldsWhatTheTextOneTells) {
  AddDatabase("KZ_VYR", 2, {"lumb.lumb.exe"});
  ListOnly("GONE");
  AddDatabase("RU_VYR", 1, {"lumb.lumb.exe"});
  // With json set, the report is one JSON value, parsed here as a whole.
  const nlohmann::json started = nlohmann::json::parse(Check("Start", nullptr, true));
  EXPECT_EQ(started["program"], "the launcher as " + platform::ToUtf8(RoleFileName(u"Start")) +
                                    ": family Lumb, starts Lumb.Lumb.exe");
  EXPECT_EQ(started["settings"]["section"], "Start");
  EXPECT_EQ(started["settings"]["exists"], true);
  EXPECT_EQ(started["home_folder"], HomeFile(""));
  EXPECT_EQ(started["database_list"]["exists"], true);
  // Expected entry for one listed database: with no group it does not open, so group is null and
  // reason holds the missing .dbo path.
  const auto database = [&](const char* name, std::optional<int> group) {
    const std::string folder = FolderText(Program / "Db" / name);
    return nlohmann::json{
        {"name", name},
        {"folder", folder},
        {"opens", group.has_value()},
        {"group", group ? nlohmann::json(*group) : nlohmann::json()},
        {"reason", group ? nlohmann::json()
                         : nlohmann::json(folder + name + ".dbo: No such file or directory")}};
  };
  // Entries follow the list file's order, the unopened GONE included.
  EXPECT_EQ(started["databases"],
            nlohmann::json::array(
                {database("KZ_VYR", 2), database("GONE", std::nullopt), database("RU_VYR", 1)}));
  EXPECT_EQ(started["picked"], "RU_VYR (" + FolderText(Program / "Db" / "RU_VYR") + ")");
  EXPECT_EQ(started["outcome"], "starts its program");
  EXPECT_TRUE(started["message"].is_null());
  EXPECT_TRUE(started["error"].is_null());
  // The home folder holds nothing yet, so nothing is kept.
  EXPECT_EQ(started["kept"], nlohmann::json::array());
  EXPECT_NE(
      std::find(started["written"].begin(), started["written"].end(), HomeFile("Lumb.Lumb.exe")),
      started["written"].end());
  EXPECT_EQ(started["steps"].back(),
            "would start " + HomeFile("Lumb.Lumb.exe") + " without parameters");

  std::optional<std::string> failure;
  // Tavra6 reads Vyr6.db.ini, and the databases here were listed only in Vyr7.db.ini, so it finds
  // none and raises a finding.
  const nlohmann::json failed = nlohmann::json::parse(Check("Tavra6", &failure, true));
  EXPECT_TRUE(failure);
  EXPECT_EQ(failed["outcome"], "starts no program");
  EXPECT_EQ(failed["message"], "Ошибка!!!: БД не найдены!!!" + HomeFile(""));
  EXPECT_TRUE(failed["picked"].is_null());
}

TEST_F(CheckCommandTest, EachFailureOfTheLauncherIsTheMessageItWouldShow) {
  struct Case {
    const char* Role;
    std::vector<std::pair<std::string, std::int32_t>> Databases;  // group 1 stores no programs
    std::string Message;
    std::string Pick;
    std::string Unopened;  // what the one-line failure adds after the message
  };
  const std::string listed = "БД не найдены!!!" + HomeFile("");
  // Group 0 stands for a name that is listed with no database behind it. Databases that are
  // written store only other.exe, so a picked group-1 database still lacks the program the role
  // starts.
  const Case cases[] = {
      {"Start", {}, listed, "none", ""},
      {"Vyr6", {}, listed, "none", ""},
      {"Start",
       {{"KZ_VYR", 2}, {"MISSING", 0}},
       "Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR)",
       "none",
       "; MISSING does not open: " + FolderText(Program / "Db" / "MISSING") +
           "MISSING.dbo: No such file or directory"},
      {"Start", {{"RU_VYR", 1}}, "Lumb.Lumb.exe не найден!!!", "RU_VYR", ""},
      {"Tavra6", {{"RU_VYR", 1}}, "Lumb.LoaderX.exe не найден!!!", "RU_VYR", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Role) + ": " + c.Message);
    // Clears the databases and both list files so that each case starts from the settings alone.
    fs::remove_all(Program / "Db");
    fs::remove(Program / "Vyr7.db.ini");
    fs::remove(Program / "Vyr6.db.ini");
    // Start reads Vyr7.db.ini; the other launcher roles read Vyr6.db.ini.
    const std::u16string list = std::string(c.Role) == "Start" ? u"Vyr7.db.ini" : u"Vyr6.db.ini";
    for (const auto& [name, group] : c.Databases) {
      if (group == 0) {
        ListOnly(name, list);
      } else {
        AddDatabase(name, group, {"other.exe"}, list);
      }
    }
    std::optional<std::string> failure;
    const std::string report = Check(c.Role, &failure);
    EXPECT_REPORTS(report, "would show Ошибка!!!: " + c.Message);
    EXPECT_REPORTS(report, "database it would pick: " + c.Pick);
    EXPECT_REPORTS(report, "outcome: starts no program");
    ASSERT_TRUE(failure);
    // The one-line failure is the role, the message, and then one "; NAME does not open" part for
    // each unopened database; for example, the third case ends with MISSING's absent .dbo path.
    EXPECT_EQ(*failure, std::string(c.Role) + " would start no program: it would show Ошибка!!!: " +
                            c.Message + c.Unopened);
  }
}

TEST_F(CheckCommandTest, TheLoaderRoleGetsItsParametersAndAFileInUseIsKept) {
  // Listed in Vyr6.db.ini, where the Tavra6 role reads.
  AddDatabase("RU_VYR", 1, {"lumb.lumx.exe", "lumb.loaderx.exe", "lib.dll"}, u"Vyr6.db.ini");
  WriteBytes(Home / "lib.dll", {1});
  // Holds the home copy of lib.dll in use for the holder's lifetime, which the check reports as a
  // file it would keep.
  FileHolder holder(Home / "lib.dll", kLoadedUse);

  const std::string report = Check("Tavra6");
  EXPECT_REPORTS(report, "family Lumx, starts Lumb.LoaderX.exe");
  EXPECT_REPORTS(report, "into section [Lumx] of " + HomeFile("Lumb.prog.ini"));
  EXPECT_REPORTS(report, "would keep " + HomeFile("lib.dll") + ": in use");
  EXPECT_REPORTS(report, "would start " + HomeFile("Lumb.LoaderX.exe") + " with parameters \"0\"");
}

TEST_F(CheckCommandTest, Tavra7PassesOverAGroupOneDatabaseThatDoesNotYieldTheLoader) {
  // KZ_VYR is listed first and is in group 1 but stores no loader, so Tavra7 passes over it;
  // kz.dll must not appear in the report.
  AddDatabase("KZ_VYR", 1, {"kz.dll"});
  AddDatabase("RU_VYR", 1, {"lumb.loader.exe", "ru.dll"});

  const std::string report = Check("Tavra7");
  EXPECT_REPORTS(report,
                 "program: Tavra7 with the choice its window starts with: mode 0, loader "
                 "parameters \" 0 ru\"");
  EXPECT_NOT_REPORTS(report, "kz.dll");
  EXPECT_REPORTS(report, "would write " + HomeFile("ru.dll"));
  EXPECT_REPORTS(report, "database it would pick: RU_VYR (");
  EXPECT_REPORTS(report,
                 "would start " + HomeFile("Lumb.Loader.exe") + " with parameters \" 0 ru\"");
}

TEST_F(CheckCommandTest, EachFailureOfTavra7IsTheMessageItWouldShow) {
  std::optional<std::string> failure;
  // Nothing is listed yet, so the first check must fail.
  std::string report = Check("Tavra7", &failure);
  EXPECT_REPORTS(report, "would beep (error sound)\n  would show Ошибка!: БД не найдена!!!");
  ASSERT_TRUE(failure);

  // The loader of an earlier run still runs: every group-1 database is passed over.
  AddDatabase("RU_VYR", 1, {"lumb.loader.exe"});
  // A loader left in the home folder by an earlier run, held in use below so that it cannot be
  // replaced.
  WriteBytes(Home / "Lumb.Loader.exe", {1});
  {
    // The scope releases the hold before the home folder is removed further down.
    FileHolder holder(Home / "Lumb.Loader.exe", kLoadedUse);
    report = Check("Tavra7", &failure);
  }
  EXPECT_REPORTS(report, "would keep " + HomeFile("Lumb.Loader.exe") + ": in use");
  EXPECT_REPORTS(report,
                 "would show Ошибка!: Не нашли БД группы 1 (EN_VYR или KZ_VYR или RU_VYR\n");
  EXPECT_REPORTS(report, "database it would pick: none");
  EXPECT_TRUE(failure);

  // A home folder that cannot be made.
  fs::remove_all(Home);
  // A plain file now stands at the home folder's path, so the folder cannot be created.
  WriteBytes(Home, {0});
  report = Check("Tavra7", &failure);
  EXPECT_REPORTS(report,
                 "would beep (default sound)\n  would show Внимание !: Не могу создать каталог " +
                     HomeFile(""));
  EXPECT_TRUE(failure);
}

TEST_F(CheckCommandTest, AFailedWriteIsTheErrorTheProgramWouldStopWith) {
  AddDatabase("RU_VYR", 1, {"lumb.lumb.exe"});
  // A folder at the settings file's path makes the settings write fail.
  fs::create_directory(Home / "Lumb.prog.ini");
  std::optional<std::string> failure;
  const std::string report = Check("Start", &failure);
  EXPECT_REPORTS(report,
                 "outcome: stops with the error: Unable to write to " + HomeFile("Lumb.prog.ini"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure,
            "Start would stop with the error: Unable to write to " + HomeFile("Lumb.prog.ini"));
}

TEST_F(CheckCommandTest, AWarmStartKeepsWhatTheLastRunExtractedUnlessItChanged) {
  AddDatabase("RU_VYR", 1, {"lumb.lumb.exe", "a.dll", "b.dll"});
  // A launcher context as if the program had been started as Program/Start.
  const LauncherContext context = DeriveLauncherContext(platform::FromPath(Program) + u"/Start");
  FilesOnlyHost host;
  std::u16string errorMessage;
  // The folders are created before the bootstrap run, which extracts into the home folder.
  ASSERT_TRUE(CreateLauncherFolders(context, host, errorMessage));
  // A real run fills the home folder, so the check sees what the last run extracted.
  ASSERT_TRUE(RunBootstrap(context, {}, host, errorMessage)) << platform::ToUtf8(errorMessage);
  // Gives the home copy of b.dll content that differs from the stored one.
  WriteBytes(Home / "b.dll", {'e', 'd', 'i', 't', 'e', 'd'});

  const std::string report = Check("Start");
  // Written a moment ago, its stamp is too recent to be trusted yet.
  EXPECT_REPORTS(report, "would keep " + HomeFile("a.dll") +
                             ": unchanged after a check of its content (home file stamp too "
                             "recent)");
  // The 21 bytes are the stored Script("b.dll"): 9 for the first line, 1 newline, then "echo
  // b.dll" and a newline.
  EXPECT_REPORTS(report, "would replace " + HomeFile("b.dll") + " (21 bytes): home file changed");
  EXPECT_REPORTS(report, "it would keep 2 files unchanged (warm start):\n  " +
                             HomeFile("Lumb.Lumb.exe") + "\n  " + HomeFile("a.dll") + "\n");
  // The child's settings already hold what the run would write: they stay too.
  EXPECT_REPORTS(report, "it would write 2 files:\n  " + HomeFile("b.dll") + "\n  " +
                             HomeFile("Vyr.extracted") + "\n");

  // A first start keeps nothing.
  fs::remove_all(Home);
  EXPECT_REPORTS(Check("Start"), "it would keep no files unchanged (warm start)\n");
}

// Once a start recorded the stamps settled, the check says a warm start
// would keep the files by their stamps alone.
TEST_F(CheckCommandTest, FilesWhoseStampsHoldAreKeptByThem) {
  AddDatabase("RU_VYR", 1, {"lumb.lumb.exe", "a.dll"});
  const LauncherContext context = DeriveLauncherContext(platform::FromPath(Program) + u"/Start");
  FilesOnlyHost host;
  std::u16string errorMessage;
  ASSERT_TRUE(CreateLauncherFolders(context, host, errorMessage));
  ASSERT_TRUE(RunBootstrap(context, {}, host, errorMessage));
  // Pauses just over two seconds between the runs so that the second run records stamps that are
  // no longer too recent.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ASSERT_TRUE(RunBootstrap(context, {}, host, errorMessage));

  const std::string report = Check("Start");
  EXPECT_REPORTS(report, "would keep " + HomeFile("a.dll") + ": unchanged by its stamps");
  EXPECT_REPORTS(report, "it would write no files");
}

TEST_F(CheckCommandTest, TheDemoInstallationChecksClean) {
  const fs::path root = Dir.Path() / "demo";
  // Every file in the demo holds the same content, Script("demo").
  MakeDemoInstallation(root, Script("demo"), std::nullopt);
  const DemoInstallationLayout layout = DemoLayout(root);
  for (const char* role : {"Vyr6", "Vyr67", "Tavra6", "Tavra67", "Start", "Tavra7"}) {
    SCOPED_TRACE(role);
    std::ostringstream out;
    // Called directly, without Check, so any raise fails the test for that role.
    CheckCommand({layout.Program.string(), role}, out);
    EXPECT_REPORTS(out.str(), "outcome: starts its program");
  }
}

TEST_F(CheckCommandTest, AProgramFolderThatIsNoFolderIsRefused) {
  std::ostringstream out;
  // The folder does not exist; the test checks only that CommandError is raised, not its exit
  // code.
  EXPECT_THROW(CheckCommand({(Dir.Path() / "nothing").string(), "Vyr6"}, out), CommandError);
}

}  // namespace
