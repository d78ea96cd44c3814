// End to end under Wine: the real Tavra7 program, started from the program
// folder of a fixture installation whose database stores the demo child as
// the loader; the test reads what the child received. An error box is pressed
// by the test, as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FixtureInstallation.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "Text.h"
#include "WindowsApi.h"

namespace {

namespace fs = std::filesystem;

class Tavra7EndToEndWindows : public ::testing::Test {
 protected:
  // Copies the built program into prog/ and stores the demo child as the loader of a group-1
  // database, together with one library.
  Tavra7EndToEndWindows() {
    fs::create_directories(Program().parent_path());
    fs::copy_file(TAVRA7_BINARY, Program());
    const std::u16string programFolder = Root.Folder() + u"prog\\";
    WriteFixtureDatabase(
        programFolder + u"Db\\RU_VYR\\", u"RU_VYR", 1,
        {{u"Lumb.Loader.exe", ReadText(VYR_DEMO_CHILD)}, {u"Lumb.Core.dll", "library"}});
    AddFixtureDatabaseToList(programFolder + u"Vyr7.db.ini", u"RU_VYR");
  }
  fs::path Program() const { return Root.Path() / "prog" / "Tavra7.exe"; }
  fs::path Home() const { return Root.Path() / "user" / "QLTR" / "Vyr7"; }
  fs::path Received() const { return Home() / "Lumb.Loader.exe.received.txt"; }
  ProgramRun Start(const std::vector<std::string>& arguments) {
    // HOMEDRIVE and HOMEPATH split the user folder into its drive and the rest, and TEMP points
    // into the test folder. Home therefore resolves to user/QLTR/Vyr7 and the temporary folder to
    // tmp/Vyr7; standard error goes to a file.
    const std::string home = (Root.Path() / "user").string();
    const std::string drive = Root.Path().root_name().string();
    return ProgramRun(
        Program(),
        {arguments,
         InheritedEnvironmentWith({"HOMEDRIVE=" + drive, "HOMEPATH=" + home.substr(drive.size()),
                                   "TEMP=" + (Root.Path() / "tmp").string()}),
         std::nullopt, StandardError()});
  }
  fs::path StandardError() const { return Root.Path() / "stderr.txt"; }

  TempDir Root;
};

TEST_F(Tavra7EndToEndWindows, CommandLineStartsTheLoaderAndCloses) {
  ProgramRun run = Start({"2", "ru", "6"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(PollUntil([&] { return fs::exists(Received()); }))
      << "the loader never ran; stderr: " << ReadText(StandardError());
  // The demo child writes down the arguments it received; the three command-line values must reach
  // it unchanged and in order.
  EXPECT_NE(ReadText(Received()).find("Arguments (3):\n  [1] \"2\"\n  [2] \"ru\"\n  [3] \"6\"\n"),
            std::string::npos)
      << ReadText(Received());
  const std::optional<int> status = run.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "Tavra7 did not close";
  EXPECT_EQ(*status, 0);
  // Stored names are lower case, so the library arrives as lumb.core.dll.
  EXPECT_EQ(ReadText(Home() / "lumb.core.dll"), "library");
  EXPECT_TRUE(fs::is_directory(Root.Path() / "tmp" / "Vyr7"));
  // No "Tavra7:" line in standard error means no error was reported.
  EXPECT_EQ(ReadText(StandardError()).find("Tavra7:"), std::string::npos);
}

TEST_F(Tavra7EndToEndWindows, AnHourThatIsNotANumberIsShownUntilPressed) {
  ProgramRun run = Start({"3", "ru", "x"});
  ASSERT_TRUE(run.Started());
  // The invalid hour is reported in standard error before the error box is handled.
  ASSERT_TRUE(PollUntil([&] {
    return ReadText(StandardError()).find("Tavra7: 'x' is not a valid integer value.\n") !=
           std::string::npos;
  })) << ReadText(StandardError());
  EXPECT_FALSE(fs::exists(Home() / "Lumb.prog.ini")) << "nothing has started by itself";
  // The stop-icon box of the exception display: press its OK.
  EXPECT_TRUE(PollUntil([&] {
    // #32770 is the system's dialog class. Posting IDOK presses the box's OK, retried until the
    // box exists.
    const auto box = static_cast<HWND>(run.TopWindow(L"#32770", L"Tavra7"));
    return box != nullptr && PostMessageW(box, WM_COMMAND, IDOK, 0) != 0;
  }));
  // The window stays for the user; Escape ends it.
  const auto window = static_cast<HWND>(run.TopWindow(L"TTavra7MainF"));
  ASSERT_NE(window, nullptr);
  // The main window stays after the box; IDCANCEL closes it, and the program must exit with 0.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  const std::optional<int> status = run.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "Tavra7 did not close on its cancel button";
  EXPECT_EQ(*status, 0);
}

// The program's manifest, which the system reads before the program runs.
TEST(Tavra7ManifestTest, DeclaresCallersRightsThemedControlsAndDpiPerMonitor) {
  // Loaded as a data file, so none of its code runs. Resource type 24 with ID 1 is the application
  // manifest.
  const HMODULE program =
      LoadLibraryExW(fs::path(TAVRA7_BINARY).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr) << "no application manifest";
  // The text is copied before FreeLibrary, after which the resource pointer is no longer valid.
  const std::string manifest(
      static_cast<const char*>(LockResource(LoadResource(program, resource))),
      SizeofResource(program, resource));
  FreeLibrary(program);
  for (const char* declaration :
       {"level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        ">True/PM</dpiAware>"}) {
    EXPECT_NE(manifest.find(declaration), std::string::npos) << declaration;
  }
}

}  // namespace
