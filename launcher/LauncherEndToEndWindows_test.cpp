// The real launcher program under Wine, installed under each of its role names
// (copies, as an installer makes them) in a program folder of the test, with
// the home and temporary folders in the test's folder: it reads the
// installation, extracts the demo child program from a real database and
// starts it through the shell; the child records what it received. An error
// box is pressed by the test, as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InstallationWriter.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "WindowsApi.h"
#include "WindowsErrorText.h"

namespace fs = std::filesystem;

namespace {

struct RoleRun {
  std::string Name;
  std::vector<std::string> Arguments;
  std::string FamilyFolder;
  std::string Section;
  std::string StartedProgram;
  std::vector<std::string> ChildArguments;
};

struct RunFolders {
  explicit RunFolders(const fs::path& root)
      : Program(root / "program"), UserHome(root / "userhome"), UserTemp(root / "usertemp") {
    for (const fs::path& folder : {Program, UserHome, UserTemp}) fs::create_directories(folder);
  }
  fs::path Program, UserHome, UserTemp;

  std::vector<std::string> Environment() const {
    const std::string home = UserHome.string();
    const std::string drive = UserHome.root_name().string();
    return InheritedEnvironmentWith({"HOMEDRIVE=" + drive, "HOMEPATH=" + home.substr(drive.size()),
                                     "TEMP=" + UserTemp.string()});
  }
};

// Stores content as each program of both families in a database RU_VYR of
// group 1, listed for both families.
void InstallChild(const fs::path& program, std::string_view content) {
  const std::vector<std::uint8_t> bytes(content.begin(), content.end());
  std::vector<FileToStore> files;
  for (const char16_t* name : {u"Lumb.Lumb.exe", u"Lumb.PrintB.exe", u"Lumb.Loader.exe",
                               u"Lumb.Lumx.exe", u"Lumb.PrintX.exe", u"Lumb.LoaderX.exe"}) {
    files.push_back({name, bytes});
  }
  const std::u16string folder = platform::FromPath(program / "Db" / "RU_VYR") + u"\\";
  WriteInstalledDatabase(folder, u"RU_VYR", 1, files);
  for (const char* list : {"Vyr6.db.ini", "Vyr7.db.ini"}) {
    AddDatabaseToList(platform::FromPath(program / list), u"RU_VYR");
  }
}

void InstallDemoChild(const fs::path& program) {
  InstallChild(program, ReadText(VYR_DEMO_CHILD));
}

// Presses OK of the run's message box ("#32770"); true when there was one.
bool PressMessageBox(const ProgramRun& run) {
  const auto box = static_cast<HWND>(run.TopWindow(L"#32770"));
  if (box == nullptr) return false;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

TEST(LauncherEndToEndWindowsTest, EachNameStartsItsProgramWithItsParameters) {
  const RoleRun roles[] = {
      {"Vyr6.exe", {"ignored"}, "Vyr6", "[Lumx]", "Lumb.Lumx.exe", {}},
      {"Vyr67.exe", {}, "Vyr6", "[Lumx]", "Lumb.Lumx.exe", {}},
      {"Tavra6.exe", {"2", "ru", "6"}, "Vyr6", "[Lumx]", "Lumb.LoaderX.exe", {"2", "ru", "6"}},
      {"Tavra67.exe", {}, "Vyr6", "[Lumx]", "Lumb.LoaderX.exe", {"0"}},
      {"Start.exe", {"x"}, "Vyr7", "[Lumb]", "Lumb.Lumb.exe", {}},
  };
  TempDir root;
  std::vector<RunFolders> folders;
  std::vector<std::unique_ptr<ProgramRun>> runs;
  for (std::size_t i = 0; i < std::size(roles); ++i) {
    folders.emplace_back(root.Path() / std::to_string(i));
    InstallDemoChild(folders[i].Program);
    const fs::path launcher = folders[i].Program / roles[i].Name;
    fs::copy_file(VYR_LAUNCHER_PATH, launcher);
    runs.push_back(std::make_unique<ProgramRun>(
        launcher, ProgramRun::Setup{roles[i].Arguments, folders[i].Environment(), std::nullopt,
                                    root.Path() / (std::to_string(i) + ".stderr")}));
  }

  for (std::size_t i = 0; i < std::size(roles); ++i) {
    const RoleRun& role = roles[i];
    SCOPED_TRACE(role.Name + " run " + std::to_string(i));
    ASSERT_TRUE(runs[i]->Started());
    const fs::path home = folders[i].UserHome / "QLTR" / role.FamilyFolder;
    const fs::path received = home / (role.StartedProgram + ".received.txt");
    ASSERT_TRUE(PollUntil([&] { return fs::exists(received); }))
        << ReadText(root.Path() / (std::to_string(i) + ".stderr"));

    std::string expected = "Arguments (" + std::to_string(role.ChildArguments.size()) + "):\n";
    for (std::size_t a = 0; a < role.ChildArguments.size(); ++a) {
      expected += "  [" + std::to_string(a + 1) + "] \"" + role.ChildArguments[a] + "\"\n";
    }
    const std::string report = ReadText(received);
    EXPECT_NE(report.find(expected), std::string::npos) << report;

    const std::string settings = ReadText(home / "Lumb.prog.ini");
    EXPECT_EQ(settings.substr(0, 2), "\xFF\xFE") << "created as UTF-16LE with its mark";
    const std::u16string section = platform::FromUtf8(role.Section);
    const std::string sectionBytes(reinterpret_cast<const char*>(section.data()),
                                   section.size() * 2);
    EXPECT_NE(settings.find(sectionBytes), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folders[i].UserTemp / role.FamilyFolder));

    const std::optional<int> status = runs[i]->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the launcher did not close at its tick";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(ReadText(root.Path() / (std::to_string(i) + ".stderr")).find("Ошибка"),
              std::string::npos);
    // The start log, beside an event log that Wine only pretends to write.
    const std::string log = ReadText(home / "Vyr.log");
    const std::string program = role.Name.substr(0, role.Name.size() - 4);
    EXPECT_NE(log.find("] " + program + " "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms: the program started\n"), std::string::npos) << log;
  }
}

// The error box's line on standard error, then the box pressed, then the
// launcher's end.
void ExpectErrorBoxUntilPressed(ProgramRun& run, const fs::path& errors,
                                const std::string& expected) {
  EXPECT_TRUE(PollUntil([&] { return ReadText(errors).find(expected) != std::string::npos; }))
      << ReadText(errors);
  EXPECT_TRUE(PollUntil([&] { return PressMessageBox(run); })) << "no message box to press";
  const std::optional<int> status = run.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "the launcher did not end once its box was pressed";
  EXPECT_EQ(*status, 0);
}

TEST(LauncherEndToEndWindowsTest, FailureShowsTheErrorBoxAtTheTickUntilPressed) {
  TempDir root;
  const RunFolders folders(root.Path());
  const fs::path launcher = folders.Program / "Vyr67.exe";
  fs::copy_file(VYR_LAUNCHER_PATH, launcher);
  const fs::path errors = root.Path() / "stderr";
  ProgramRun run(launcher, {{}, folders.Environment(), std::nullopt, errors});
  ASSERT_TRUE(run.Started());

  const std::string expected =
      "Ошибка!!!: БД не найдены!!!" + (folders.UserHome / "QLTR" / "Vyr6").string() + "\\\n";
  ExpectErrorBoxUntilPressed(run, errors, expected);
}

// A stored program that the system refuses to start: the error box names it
// and the system's reason, and the launcher ends once it is pressed.
TEST(LauncherEndToEndWindowsTest, AProgramTheSystemCannotStartIsReportedWithItsReason) {
  TempDir root;
  const RunFolders folders(root.Path());
  InstallChild(folders.Program, "MZ but nothing a program needs");
  const fs::path launcher = folders.Program / "Vyr6.exe";
  fs::copy_file(VYR_LAUNCHER_PATH, launcher);
  const fs::path errors = root.Path() / "stderr";
  ProgramRun run(launcher, {{}, folders.Environment(), std::nullopt, errors});
  ASSERT_TRUE(run.Started());

  const std::string expected = "Ошибка!!!: Не удалось запустить " +
                               (folders.UserHome / "QLTR" / "Vyr6" / "Lumb.Lumx.exe").string() +
                               ": " + platform::WindowsErrorText(ERROR_BAD_EXE_FORMAT) + "\n";
  ExpectErrorBoxUntilPressed(run, errors, expected);
}

}  // namespace
