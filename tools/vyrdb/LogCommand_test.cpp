// vyrdb log on start logs written by the programs' host (LoggingHost) as the
// launcher's start writes them, and on logs in which starts that met mixed
// their lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CommandError.h"
#include "Commands.h"
#include "InstallationWriter.h"
#include "LauncherContext.h"
#include "LoggedStart.h"
#include "RoleTable.h"
#include "RunBootstrap.h"
#include "StandInLoggingHost.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder. It holds a program folder whose settings send the Vyr6
// role's home, and so its start log Home/Vyr.log, into the same temporary folder, which keeps
// every run apart from the others.
class LogCommandTest : public ::testing::Test {
 protected:
  // Writes Vyr6's folder settings, an installed RU_VYR holding one stored file of the two bytes
  // 'M','Z', and a database list naming RU_VYR, so that a launcher start has a database to find.
  void SetUp() override {
    fs::create_directories(Program);
    WriteFolderSettings(U(Program / "Vyr6.prog.ini"), u"Vyr6", U(Home), U(Dir.Path() / "temp"));
    WriteInstalledDatabase(U(Program / "Db" / "RU_VYR") + u"/", u"RU_VYR", 1,
                           std::vector<FileToStore>{{u"Lumb.Lumx.exe", {'M', 'Z'}}});
    AddDatabaseToList(U(Program / "Vyr6.db.ini"), u"RU_VYR");
  }

  static std::u16string U(const fs::path& path) { return platform::FromPath(path); }
  // The launcher as Vyr6 in the program folder, as the programs name it.
  std::u16string Launcher() const {
    return U(Program) + platform::kPathSeparator + RoleFileName(u"Vyr6");
  }

  // One start of the launcher as Vyr6, as its form runs it.
  void StartLauncher() {
    // The launcher's path, derived as the programs name it, so that its "start as" line matches
    // Launcher() in the first assertion below.
    const std::u16string executable = Launcher();
    const LauncherContext context = DeriveLauncherContext(executable);
    // RunLoggedStart writes this start's lines through Host. The lambda's returned error text
    // decides how the start ends, and an empty message counts as a started program.
    RunLoggedStart(Host, DescribeLauncherStart(context, executable, {}), [&] {
      std::u16string errorMessage;
      // When the folders cannot be made, RunBootstrap is skipped and the folder error is what the
      // start reports.
      if (CreateLauncherFolders(context, Host, errorMessage)) {
        RunBootstrap(context, {}, Host, errorMessage);
      }
      return ErrorBoxText(errorMessage);
    });
  }

  // What log prints, and the exit code of its failure (Success when none).
  std::pair<std::string, ExitCode> Log(int starts = 1) {
    std::ostringstream out;
    try {
      // Program is passed as a narrow string; LogCommand finds the home folder from the program
      // folder's settings for the role "Vyr6".
      LogCommand({Program.string(), "Vyr6", starts}, out);
      return {out.str(), ExitCode::Success};
    } catch (const CommandError& error) {
      return {out.str() + "vyrdb: " + error.what() + "\n", error.Exit()};
    }
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir Dir;
  const fs::path Program = Dir.Path() / "program";
  const fs::path Home = Dir.Path() / "home";
  StandInLoggingHost Host;
};

TEST_F(LogCommandTest, ShowsTheLastStartsWholeAndAFailedOneAsAFinding) {
  StartLauncher();
  StartLauncher();
  // Two starts are logged and the default count is 1, so only the second start's lines are
  // printed.
  const auto [last, lastCode] = Log();
  EXPECT_EQ(lastCode, ExitCode::Success);
  const std::vector<std::string> lines = Lines(last);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines.front().find(" ms: start as " + platform::ToUtf8(Launcher())), std::string::npos);
  EXPECT_NE(lines[2].find(" ms: kept "), std::string::npos) << last;
  EXPECT_TRUE(lines.back().ends_with(" ms: the program started")) << last;

  const auto [both, bothCode] = Log(2);
  EXPECT_EQ(bothCode, ExitCode::Success);
  // The log holds exactly these two starts, one after the other, so printing both reproduces the
  // file byte for byte.
  EXPECT_EQ(both, ReadText(Home / "Vyr.log"));

  // The host now refuses to start the program, so the start ends with an "error: ended after" line
  // and log reports a Finding.
  Host.StartRefusal = u"Permission denied";
  StartLauncher();
  const auto [failed, failedCode] = Log();
  EXPECT_EQ(failedCode, ExitCode::Finding);
  EXPECT_NE(failed.find("error: the system refused to start "), std::string::npos) << failed;
  EXPECT_TRUE(failed.ends_with("vyrdb: the last start in " + (Home / "Vyr.log").string() +
                               " started no program\n"))
      << failed;
}

TEST_F(LogCommandTest, TellsTheLinesOfAStartFromThoseOfStartsThatMet) {
  fs::create_directories(Home);
  // A fixed prefix serves as the date and time; LogCommand never reads them, only the "[id]" and
  // the text after " ms: ".
  const std::string head = "2025-06-01 10:15:02.123 ";
  // Vyr.log.1 is the older generation, which is read only when Vyr.log holds fewer starts than
  // asked for.
  WriteText(Home / "Vyr.log.1",
            head + "[7] Vyr6 1.0 +0.0 ms: start as /p/Vyr6, no parameters\n" + head +
                "[7] Vyr6 1.0 +9.0 ms: ended after 9.0 ms: the program started\n");
  // Processes 8 and 9 interleave here. The line without " [", "] " and " ms: " fails ParseLine and
  // is skipped.
  WriteText(Home / "Vyr.log",
            head + "[8] Vyr6 1.0 +0.0 ms: start as /p/Vyr6, no parameters\n" +  //
                head + "[9] Tavra6 1.0 +0.0 ms: start as /p/Tavra6, no parameters\n" + head +
                "[8] Vyr6 1.0 +1.0 ms: database list /p/Vyr6.db.ini: RU_VYR\n" +
                "a line of another form\n" + head +
                "[9] Tavra6 1.0 +2.0 ms: error: ended after 2.0 ms: no program started\n" + head +
                "[8] Vyr6 1.0 +3.0 ms: ended after 3.0 ms: the program started\n");
  // The last "start as" line belongs to process 9, which ended with "error: ended after", so only
  // its two lines print and the verdict is "started no program".
  const auto [last, lastCode] = Log();
  EXPECT_EQ(lastCode, ExitCode::Finding);
  EXPECT_EQ(
      Lines(last),
      (std::vector<std::string>{
          head + "[9] Tavra6 1.0 +0.0 ms: start as /p/Tavra6, no parameters",
          head + "[9] Tavra6 1.0 +2.0 ms: error: ended after 2.0 ms: no program started",
          "vyrdb: the last start in " + (Home / "Vyr.log").string() + " started no program"}));
  // Three starts reach into the older generation; the last still decides.
  const auto [three, threeCode] = Log(3);
  EXPECT_EQ(threeCode, ExitCode::Finding);
  const std::vector<std::string> lines = Lines(three);
  // Eight lines: [7] gives 2, [8] gives 3, [9] gives 2, and the error line makes 8. Index 2 is
  // [8]'s start and index 4 is its end.
  ASSERT_EQ(lines.size(), 8u) << three;
  EXPECT_NE(lines[0].find("[7] "), std::string::npos);
  EXPECT_NE(lines[2].find("[8] "), std::string::npos);
  EXPECT_NE(lines[4].find("[8] Vyr6 1.0 +3.0 ms: ended"), std::string::npos);

  // A start that never ended: it runs still, or it died midway.
  WriteText(Home / "Vyr.log", head + "[10] Vyr6 1.0 +0.0 ms: start as /p/Vyr6, no parameters\n");
  const auto [unended, unendedCode] = Log();
  EXPECT_EQ(unendedCode, ExitCode::Finding);
  EXPECT_NE(unended.find("did not end: it still runs, or it died"), std::string::npos);
}

TEST_F(LogCommandTest, ALogThatIsNotThereOrHoldsNoStartIsWhatItCannotShow) {
  // No log exists, so the first read fails and the exit code is Failed, ahead of any parsing.
  const auto [none, noneCode] = Log();
  EXPECT_EQ(noneCode, ExitCode::Failed);
  EXPECT_NE(none.find("cannot read the start log " + (Home / "Vyr.log").string() + ": "),
            std::string::npos)
      << none;
  // The file reads, but no line parses, so no start is found. The absent older generation is
  // skipped by ReadLog.
  WriteText(Home / "Vyr.log", "nothing of a start\n");
  const auto [empty, emptyCode] = Log();
  EXPECT_EQ(emptyCode, ExitCode::Failed);
  EXPECT_NE(empty.find("holds no start"), std::string::npos);
}

}  // namespace
