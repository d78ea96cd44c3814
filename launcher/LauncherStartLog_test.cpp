// The start log of the launcher's start as its forms run it (RunLoggedStart,
// DescribeLauncherStart, RunBootstrap) on real installations, with the
// programs' LoggingHost: the lines an administrator reads in the home folder,
// and that the log never fails a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "InstallationWriter.h"
#include "LauncherContext.h"
#include "LogFile.h"
#include "LoggedStart.h"
#include "PlatformError.h"
#include "RoleTable.h"
#include "RunBootstrap.h"
#include "StandInLoggingHost.h"
#include "StartLog.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "VyrVersion.h"

namespace fs = std::filesystem;

namespace {

// Copies the text's chars into bytes, to be stored as a file's content.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

class LauncherStartLogTest : public ::testing::Test {
 protected:
  // Sets up the settings file's section Vyr6 to point at Home and Temp. The database list holds
  // KZ_VYR (group 2), GONE (never written) and RU_VYR (group 1), in that order, which is the order
  // the first test expects the log to report.
  void SetUp() override {
    fs::create_directories(Program);
    WriteFolderSettings(U(Program / "Vyr6.prog.ini"), u"Vyr6", U(Home), U(Temp));
    AddDatabase("KZ_VYR", 2, {{u"Lumb.Lumx.exe", Bytes("other")}});
    AddDatabaseToList(U(Program / "Vyr6.db.ini"), u"GONE");
    AddDatabase("RU_VYR", 1,
                {{u"Lumb.Lumx.exe", Bytes("program")},
                 {u"Lumb.PrintX.exe", Bytes("print")},
                 {u"abc.dll", Bytes("library")}});
  }

  void AddDatabase(const std::string& name, std::int32_t group,
                   const std::vector<FileToStore>& files) {
    // The database folder ends in "/", and the list entry is written after the database itself.
    WriteInstalledDatabase(U(Program / "Db" / name) + u"/", platform::FromUtf8(name), group, files);
    AddDatabaseToList(U(Program / "Vyr6.db.ini"), platform::FromUtf8(name));
  }

  static std::u16string U(const fs::path& path) { return platform::FromPath(path); }
  // Paths as the programs show them: the system's separator ends a folder.
  static std::string Folder(const fs::path& folder) {
    // Appends the platform separator, so a folder reads as the launcher logs it; for example,
    // "/x/home" becomes "/x/home/" on a system whose separator is "/".
    return folder.string() + static_cast<char>(platform::kPathSeparator);
  }
  std::string HomeFile(const std::string& name) const { return Folder(Home) + name; }
  std::string Db(const std::string& name) const { return Folder(Program / "Db" / name); }
  // RoleFileName gives the launcher's file name for role Vyr6, so DeriveLauncherContext selects
  // that role from it.
  std::string Launcher() const { return Folder(Program) + platform::ToUtf8(RoleFileName(u"Vyr6")); }
  fs::path LogPath() const { return Home / "Vyr.log"; }

  // One start of the launcher as Vyr6 with these parameters; the error it
  // raised, if any.
  std::string StartOnce(const std::vector<std::u16string>& parameters = {}) {
    // Each call derives the context afresh, so changes that a case makes to the installation or
    // home folder take effect.
    const std::u16string executable = platform::FromUtf8(Launcher());
    const LauncherContext context = DeriveLauncherContext(executable);
    std::string raised;
    try {
      RunLoggedStart(Host, DescribeLauncherStart(context, executable, parameters), [&] {
        std::u16string errorMessage;
        // The bootstrap runs only if the folders were made. Either way, whatever errorMessage
        // holds becomes the error box text that RunLoggedStart logs.
        if (CreateLauncherFolders(context, Host, errorMessage)) {
          RunBootstrap(context, parameters, Host, errorMessage);
        }
        return ErrorBoxText(errorMessage);
      });
    } catch (const platform::PlatformError& error) {
      // A PlatformError escaping the start comes back as its text; an empty string means nothing
      // was thrown.
      raised = error.what();
    }
    return raised;
  }

  // The steps of the log's lines, each checked to carry the time, the
  // process, the program and the version.
  std::vector<std::string> Steps() const {
    // The dots in the version are escaped, so a version such as 1.2 matches only literally and not
    // "1x2".
    const std::regex line(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] Vyr6 )" +
        std::regex_replace(std::string(kVyrVersion), std::regex(R"(\.)"), R"(\.)") +
        R"( \+\d+\.\d ms: (.*)$)");
    std::vector<std::string> steps;
    std::istringstream text(ReadText(LogPath()));
    for (std::string each; std::getline(text, each);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(each, match, line)) << each;
      // A line that fails the pattern is kept whole rather than dropped, so the later order checks
      // can show it.
      steps.push_back(match.size() > 1 ? match[1].str() : each);
    }
    return steps;
  }

  TempDir Dir;
  const fs::path Program = Dir.Path() / "program";
  const fs::path Home = Dir.Path() / "home";
  const fs::path Temp = Dir.Path() / "temp";
  StandInLoggingHost Host;
};

// Each expected text begins a step, in this order; other steps may stand between.
void ExpectStepsInOrder(const std::vector<std::string>& steps,
                        const std::vector<std::string>& expected) {
  // at only moves forward. Each expected text therefore has to be found after the step that
  // matched the previous one.
  std::size_t at = 0;
  for (const std::string& wanted : expected) {
    while (at < steps.size() && !steps[at].starts_with(wanted)) ++at;
    if (at == steps.size()) {
      std::string all;
      for (const std::string& step : steps) all += "\n  " + step;
      ADD_FAILURE() << "no step, in order, beginning: " << wanted << "\nthe steps:" << all;
      return;
    }
    // Moving past the matched step stops a single step from satisfying two expected texts.
    ++at;
  }
}

// The first start writes every file it extracts; the second start finds them all unchanged and
// keeps them.
TEST_F(LauncherStartLogTest, AStartTellsEachStepAndTheNextOneWhatItKept) {
  ASSERT_EQ(StartOnce({u"a", u"b c"}), "");
  ExpectStepsInOrder(
      Steps(),
      {"start as " + Launcher() + ", parameters \"a b c\"",
       "settings " + (Program / "Vyr6.prog.ini").string() + " [Vyr6]: home folder " + HomeFile("") +
           ", temporary folder " + Folder(Temp) + ", publisher check off",
       "wrote TempPath=" + Folder(Temp) + " into [Lumx] of " + HomeFile("Lumb.prog.ini"),
       "database list " + (Program / "Vyr6.db.ini").string() + ": KZ_VYR, GONE, RU_VYR",
       "wrote " + HomeFile("Lumb.db.ini") + ": the database list",
       "database KZ_VYR (" + Db("KZ_VYR") + "): opens, group 2; passed over",
       "warning: database GONE (" + Db("GONE") + ") does not open: " + Db("GONE") +
           "GONE.dbo: No such file or directory; passed over",
       "database RU_VYR (" + Db("RU_VYR") + "): opens, group 1",
       "wrote " + HomeFile("Lumb.Lumx.exe") + ": not extracted before",
       "warning: did not copy " + HomeFile("Lumb.LoaderX.exe") +
           ": not stored in the database, or its read failed",
       "wrote " + HomeFile("Lumb.PrintX.exe") + ": not extracted before",
       "wrote " + HomeFile("abc.dll") + ": not extracted before", "database RU_VYR served, ",
       "started " + HomeFile("Lumb.Lumx.exe") + " without parameters", "ended after "});
  // The log closes with the end step, which reports that the program started.
  EXPECT_TRUE(Steps().back().ends_with(" ms: the program started")) << Steps().back();

  // The log is appended to, so only the lines after this count belong to the second start.
  const std::size_t firstStart = Steps().size();
  ASSERT_EQ(StartOnce(), "");
  const std::vector<std::string> all = Steps();
  ExpectStepsInOrder(std::vector<std::string>(all.begin() + firstStart, all.end()),
                     {"start as " + Launcher() + ", no parameters",
                      "kept " + HomeFile("Lumb.prog.ini") + ": it holds TempPath=",
                      "kept " + HomeFile("Lumb.db.ini") + ": it holds the list already",
                      "kept " + HomeFile("Lumb.Lumx.exe") + ": unchanged ",
                      "kept " + HomeFile("abc.dll") + ": unchanged ", "ended after "});
}

TEST_F(LauncherStartLogTest, AStartThatFailsEndsWithWhatTheUserIsShown) {
  struct Case {
    std::string Name;
    std::function<void()> Arrange;
    std::vector<std::string> Steps;  // in order, the last one ending the start
    std::string Raised;
  };  // the last case takes the database of group 1 away
  const std::string program = HomeFile("Lumb.Lumx.exe");
  // The cases run in this order because the last one deletes RU_VYR and nothing restores it.
  const Case cases[] = {
      {"the system refuses the start",
       [&] { Host.StartRefusal = u"Exec format error"; },
       {"error: the system refused to start " + program + ": Exec format error",
        "error: ended after ",
        "no program started; it shows Ошибка!!!: Не удалось запустить " + program +
            ": Exec format error"},
       ""},
      {"a settings file that cannot be written",
       [&] { fs::create_directories(HomeFile("Lumb.prog.ini")); },
       {"error: ended after ", "with the error: Unable to write to " + HomeFile("Lumb.prog.ini")},
       "Unable to write to " + HomeFile("Lumb.prog.ini")},
      {"no database of group 1",
       [&] { fs::remove_all(Program / "Db" / "RU_VYR"); },
       {"error: ended after ",
        "no program started; it shows Ошибка!!!: Не нашли БД группы 1 (EN_VYR или KZ_VYR или "
        "RU_VYR)"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removing Home gives each case a clean home folder. Clearing the refusal keeps the first
    // case's refusal from carrying over.
    fs::remove_all(Home);
    Host.StartRefusal.reset();
    c.Arrange();
    EXPECT_EQ(StartOnce(), c.Raised);
    const std::vector<std::string> steps = Steps();
    ASSERT_FALSE(steps.empty());
    // Every expected step except the last two must appear somewhere in the log.
    for (std::size_t i = 0; i + 1 < c.Steps.size(); ++i) {
      EXPECT_NE(std::find_if(steps.begin(), steps.end(),
                             [&](const std::string& step) { return step.starts_with(c.Steps[i]); }),
                steps.end())
          << c.Steps[i];
    }
    // The final log line must begin with the second-to-last text and end with the last. For
    // example, it begins "error: ended after " and ends with the message the user is shown, so the
    // timing in between is left unchecked.
    EXPECT_TRUE(steps.back().starts_with(c.Steps[c.Steps.size() - 2]) &&
                steps.back().ends_with(c.Steps.back()))
        << steps.back();
  }
}

// Each case makes the log unwritable, yet the start must still extract the program and raise
// nothing.
TEST_F(LauncherStartLogTest, ALogThatCannotBeWrittenNeverFailsTheStart) {
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"the log's name taken by a folder", [&] { fs::create_directories(LogPath() / "x"); }},
#ifndef _WIN32
      {"a full disk", [&] { fs::create_symlink("/dev/full", LogPath()); }},
#endif
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(Home);
    // The home folder has to exist before arrange can place a folder or a symlink at the log's
    // path.
    fs::create_directories(LogPath().parent_path());
    arrange();
    EXPECT_EQ(StartOnce(), "");
    EXPECT_EQ(ReadText(HomeFile("Lumb.Lumx.exe")), "program");
  }
}

// A log already at kStartLogRotateAt bytes is moved, unchanged, to the rotated path, and the new
// log begins with this start's first step.
TEST_F(LauncherStartLogTest, AFullLogBecomesTheOlderGenerationAtTheNextStart) {
  const std::string earlier(kStartLogRotateAt, 'x');
  WriteText(LogPath(), earlier);
  ASSERT_EQ(StartOnce(), "");
  EXPECT_EQ(ReadText(platform::ToPath(platform::RotatedLogPath(U(LogPath())))), earlier);
  ASSERT_FALSE(Steps().empty());
  EXPECT_TRUE(Steps().front().starts_with("start as ")) << Steps().front();
}

// Running the folders and the bootstrap without RunLoggedStart must write no log at all.
TEST_F(LauncherStartLogTest, NothingIsLoggedOutsideAStart) {
  const LauncherContext context = DeriveLauncherContext(platform::FromUtf8(Launcher()));
  std::u16string errorMessage;
  ASSERT_TRUE(CreateLauncherFolders(context, Host, errorMessage));
  EXPECT_TRUE(RunBootstrap(context, {}, Host, errorMessage));
  EXPECT_FALSE(fs::exists(LogPath()));
}

}  // namespace
