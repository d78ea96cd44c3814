// End to end: the real Tavra7 program under the offscreen platform, started
// from a program folder of a fixture installation whose database stores a
// "loader" script; the test reads the arguments the script received.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FixtureInstallation.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "UnstartablePrograms.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder holding prog/Tavra7, a link to the built program, a database
// RU_VYR whose loader is a script that writes its arguments, and a database list naming RU_VYR.
class Tavra7EndToEnd : public ::testing::Test {
 protected:
  Tavra7EndToEnd() {
    fs::create_directories(Program().parent_path());
    // Started through this link, the program logs prog/Tavra7 as its path, which the start log
    // check below expects.
    fs::create_symlink(TAVRA7_BINARY, Program());
    const std::u16string programFolder = Root.Folder() + u"prog/";
    WriteFixtureDatabase(programFolder + u"Db/RU_VYR/", u"RU_VYR", 1,
                         {{u"Lumb.Loader.exe", ArgumentRecordingScript("arguments.txt")},
                          {u"Lumb.Core.dll", "library"}});
    AddFixtureDatabaseToList(programFolder + u"Vyr7.db.ini", u"RU_VYR");
  }
  fs::path Program() const { return Root.Path() / "prog" / "Tavra7"; }
  fs::path Home() const { return Root.Path() / "user" / "QLTR" / "Vyr7"; }
  // Adds HOME, TEMP and the offscreen platform to the inherited environment and sends standard
  // error to stderr.txt.
  ProgramRun Start(const std::vector<std::string>& arguments) {
    return ProgramRun(Program(),
                      {arguments,
                       InheritedEnvironmentWith({"HOME=" + (Root.Path() / "user").string(),
                                                 "TEMP=" + (Root.Path() / "tmp").string(),
                                                 "QT_QPA_PLATFORM=offscreen"}),
                       std::nullopt, StandardError()});
  }
  fs::path StandardError() const { return Root.Path() / "stderr.txt"; }

  TempDir Root;
};

// Each parameter list must reach the loader unchanged, one per line, and the program must exit by
// itself with status 0.
TEST_F(Tavra7EndToEnd, CommandLineStartsTheLoaderAndCloses) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Received;
  };
  const Case cases[] = {
      {{"2", "ru", "6"}, "2\nru\n6\n"},
      {{"5", "en", "23"}, "5\nen\n23\n"},
      {{"0", "qz"}, "0\nqz\n"},
  };
  for (const auto& c : cases) {
    // Removing the file first makes each case read only what its own run wrote.
    fs::remove(Home() / "arguments.txt");
    ProgramRun run = Start(c.Arguments);
    ASSERT_TRUE(run.Started());
    const std::optional<int> status = run.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "Tavra7 did not close";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The loader runs as its own process and may write its file after Tavra7 has exited, so the
    // test polls for it.
    ASSERT_TRUE(PollUntil([&] { return fs::exists(Home() / "arguments.txt"); }))
        << "the loader never ran; stderr: " << ReadText(StandardError());
    EXPECT_EQ(ReadText(Home() / "arguments.txt"), c.Received);
    // The library from the database is copied into home under a lower-case name.
    EXPECT_EQ(ReadText(Home() / "lumb.core.dll"), "library");
    EXPECT_TRUE(fs::is_directory(Root.Path() / "tmp" / "Vyr7"));
    // Errors the program reports on standard error start with "Tavra7:", so none may appear.
    EXPECT_EQ(ReadText(StandardError()).find("Tavra7:"), std::string::npos);
    // The start log tells the start, the loader started and the end.
    std::string parameters;
    // Joins the parameters with single spaces, as the start line quotes them.
    for (const std::string& argument : c.Arguments)
      parameters += (parameters.empty() ? "" : " ") + argument;
    const std::string log = ReadText(Home() / "Vyr.log");
    for (const std::string& step :
         {"start as " + Program().string() + ", parameters \"" + parameters + "\"",
          "started " + (Home() / "Lumb.Loader.exe").string() + " with parameters",
          std::string("ms: the program started\n")}) {
      EXPECT_NE(log.find("] Tavra7 "), std::string::npos) << log;
      EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
    }
  }
}

// An hour that is not a number stops at the error box: the program stays open and writes nothing
// into home.
TEST_F(Tavra7EndToEnd, AnHourThatIsNotANumberIsShownAndNothingStarts) {
  ProgramRun run = Start({"3", "ru", "x"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(PollUntil([&] {
    return ReadText(StandardError()).find("Tavra7: 'x' is not a valid integer value.\n") !=
           std::string::npos;
  })) << ReadText(StandardError());
  // The box waits for the user, and nothing has started by itself.
  EXPECT_FALSE(fs::exists(Home() / "Lumb.prog.ini"));
}

// A loader that the system refuses to start: the error box names it and the
// system's reason, on standard error too.
TEST_F(Tavra7EndToEnd, ALoaderTheSystemCannotStartIsReported) {
  // The first program the system refuses to start takes the loader's place in a rebuilt database.
  const UnstartableProgram loader = UnstartablePrograms().front();
  fs::remove_all(Root.Path() / "prog" / "Db" / "RU_VYR");
  WriteFixtureDatabase(Root.Folder() + u"prog/Db/RU_VYR/", u"RU_VYR", 1,
                       {{u"Lumb.Loader.exe", loader.Content}});
  ProgramRun run = Start({"2", "ru", "6"});
  ASSERT_TRUE(run.Started());
  // The expected line names the loader copied into home, followed by the system's reason.
  const std::string expected = "Ошибка!: Не удалось запустить " +
                               (Home() / "Lumb.Loader.exe").string() + ": " + loader.Reason + "\n";
  EXPECT_TRUE(PollUntil([&] {
    return ReadText(StandardError()).find(expected) != std::string::npos;
  })) << ReadText(StandardError());
}

}  // namespace
