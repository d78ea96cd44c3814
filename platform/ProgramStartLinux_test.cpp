#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "ExecutableInterpreter.h"
#include "OtherUser.h"
#include "ProgramStart.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "UnstartablePrograms.h"

namespace fs = std::filesystem;
using platform::FromPath;
using platform::StartProgram;

namespace {

// A script that writes each argument in brackets, its standard input and its
// session to <name>.out next to it, then "end". Shell built-ins only, so it
// runs whatever PATH holds.
void WriteRecorder(const fs::path& file) {
  std::ofstream(file) << "#!/bin/sh\n"
                         "out=\"$0.out.part\"\n"
                         ": > \"$out\"\n"
                         "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                         "read -r stat < /proc/$$/stat\n"
                         "set -- $stat\n"
                         "printf 'session %s\\n' \"$6\" >> \"$out\"\n"
                         "if read -r line; then printf 'stdin not empty\\n' >> \"$out\"; fi\n"
                         "printf 'end\\n' >> \"$out\"\n"
                         "exec 3<> \"$0.out\"\n"
                         "while read -r l; do printf '%s\\n' \"$l\" >&3; done < \"$out\"\n";
}

// What the recorder wrote, once it has finished; fails after a generous deadline.
std::string WaitForRecord(const fs::path& recorder) {
  const fs::path out = recorder.string() + ".out";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls with yield rather than sleep until the record ends with "end\n", giving up after 20
  // seconds.
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadText(out);
    if (text.ends_with("end\n")) return text;
    std::this_thread::yield();
  }
  ADD_FAILURE() << "the started program wrote nothing to " << out;
  return {};
}

// The arguments part of a record (the bracketed lines).
std::string Arguments(const std::string& record) {
  // Everything before the "session " line: when that line is missing, find gives npos and the
  // whole record is returned.
  return record.substr(0, record.find("session "));
}

// One argument as the recorder writes it.
std::string Bracketed(const fs::path& argument) {
  return std::string("[").append(argument.string()).append("]");
}

// waitpid(-1, WNOHANG) fails with ECHILD only when this process has no children at all, running or
// zombie; errno is cleared first because a successful call leaves it as it was.
bool HasNoChildren() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class ProgramStartTest : public ::testing::Test {
 protected:
  TempDir Dir;
  fs::path Bin = Dir.Path() / "bin";
  ScopedEnvironment Environment;

  void SetUp() override { fs::create_directory(Bin); }
  // PATH holds only the folder of stand-ins (and what the list names).
  void UsePath(const std::string& path) { Environment.Set("PATH", path); }
};

TEST_F(ProgramStartTest, ScriptRunsDetachedWithSplitArgumentsAndExecuteBit) {
  const fs::path script = Dir.Path() / "recorder";
  WriteRecorder(script);
  // Every execute bit is removed, so the start has to add the owner's bit itself; the last check
  // here sees that it did.
  fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
  // Without this, a child left by earlier code would make the check after the start meaningless.
  ASSERT_TRUE(HasNoChildren());

  // Traced by the split rules: the leading blank is dropped, "two  blanks" keeps both blanks
  // inside one argument, say\"hi\" becomes say"hi", and "" becomes an empty argument, giving the
  // six lines expected below.
  EXPECT_EQ(StartProgram(FromPath(script), uR"( 2 ru  6 "two  blanks" say\"hi\" "")"),
            std::nullopt);
  EXPECT_TRUE(HasNoChildren()) << "the started program is nobody's child here: no zombie";
  const std::string record = WaitForRecord(script);
  EXPECT_EQ(Arguments(record), "[2]\n[ru]\n[6]\n[two  blanks]\n[say\"hi\"]\n[]\n");
  EXPECT_NE(record.find("session "), std::string::npos);
  // getsid(0) is this process's session; the started program must report another one.
  EXPECT_EQ(record.find("session " + std::to_string(getsid(0)) + "\n"), std::string::npos)
      << "runs in its own session";
  // Standard input is /dev/null, so the script's read fails and this line is never written.
  EXPECT_EQ(record.find("stdin not empty"), std::string::npos);
  EXPECT_TRUE((fs::status(script).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(ProgramStartTest, ParametersNeverReachAShell) {
  const fs::path script = Dir.Path() / "recorder";
  WriteRecorder(script);
  const fs::path marker = Dir.Path() / "marker";
  // Split by blanks, ";" becomes the first argument; a shell would run each touch instead and
  // create the marker.
  const std::string hostile = "; touch " + marker.string() + " && $(touch " + marker.string() +
                              ") `touch " + marker.string() + "` | x > y";
  EXPECT_EQ(StartProgram(FromPath(script), platform::FromUtf8(hostile)), std::nullopt);
  const std::string record = WaitForRecord(script);
  EXPECT_EQ(Arguments(record).substr(0, 4), "[;]\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProgramStartTest, WindowsProgramRunsUnderWineWhenItIsOnPath) {
  const fs::path wine = Bin / "wine";
  WriteRecorder(wine);
  fs::permissions(wine, fs::perms::owner_all);
  const fs::path program = Dir.Path() / "Lumb.Loader.exe";
  // Only the first two bytes, "MZ", decide that this is a Windows program.
  std::ofstream(program) << "MZ\x90";
  UsePath(Bin.string());

  EXPECT_EQ(StartProgram(FromPath(program), u" 2 ru 6"), std::nullopt);
  // The recorder records "$@", so wine's own name is not listed: the program path comes first,
  // then the split parameters.
  EXPECT_EQ(Arguments(WaitForRecord(wine)), Bracketed(program) + "\n[2]\n[ru]\n[6]\n");
  EXPECT_TRUE(HasNoChildren());
}

TEST_F(ProgramStartTest, OtherFilesGoToTheDesktopOpener) {
  const fs::path opener = Bin / "xdg-open";
  WriteRecorder(opener);
  fs::permissions(opener, fs::perms::owner_all);
  UsePath(Bin.string());

  struct Case {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"readme.txt", "plain text"},
      {"Lumb.Lumb.exe", "MZ but no wine on PATH"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the previous case's record, which would otherwise satisfy WaitForRecord at once.
    fs::remove(opener.string() + ".out");
    const fs::path document = Dir.Path() / c.Name;
    std::ofstream(document) << c.Content;
    // The opener gets only the document path; the parameters never reach it, as the single
    // bracketed line below shows.
    EXPECT_EQ(StartProgram(FromPath(document), u"ignored parameters"), std::nullopt);
    EXPECT_EQ(Arguments(WaitForRecord(opener)), Bracketed(document) + "\n");
    EXPECT_TRUE((fs::status(document).permissions() & fs::perms::owner_exec) == fs::perms::none);
  }
}

// A 32-bit big-endian ELF header with one program header of the type, whose
// bytes hold the text, as another system's program would carry them.
std::string Elf32BigEndian(std::uint32_t type, const std::string& text) {
  // Writes the value big-endian over width bytes: the lowest byte goes to the highest offset.
  const auto put = [](std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value);
  };
  // A 52-byte ELF32 header and one 32-byte program header; "\x01\x02" marks the ELF class as
  // 32-bit and the data as big-endian, so the text begins at offset 84.
  std::string bytes(52 + 32, '\0');
  bytes.replace(0, 6,
                "\x7f"
                "ELF\x01\x02");
  put(bytes, 28, 52, 4);  // program headers right after the header
  put(bytes, 42, 32, 2);  // their size
  put(bytes, 44, 1, 2);   // their number
  put(bytes, 52, type, 4);
  put(bytes, 52 + 4, bytes.size(), 4);  // offset of the text
  put(bytes, 52 + 16, text.size(), 4);
  return bytes + text;
}

TEST_F(ProgramStartTest, TheInterpreterIsReadFromTheScriptLineOrTheElfHeaders) {
  const struct {
    const char* Name;
    std::string Content;
    std::string Interpreter;
  } cases[] = {
      {"script", "#!/bin/sh -e\nexit\n", "/bin/sh"},
      {"blanks", "#! \t/usr/bin/env  python3\n", "/usr/bin/env"},
      {"no line end", "#!/bin/sh", "/bin/sh"},
      {"empty line", "#!\nexit\n", ""},
      {"elf32 big-endian", Elf32BigEndian(3, std::string("/lib/ld.so.1\0", 13)), "/lib/ld.so.1"},
      {"elf without loader", Elf32BigEndian(1, "data"), ""},
      {"elf cut short", Elf32BigEndian(3, "/lib/ld.so.1").substr(0, 60), ""},
      {"text", "plain text", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = Dir.Path() / c.Name;
    WriteText(file, c.Content);
    EXPECT_EQ(platform::ExecutableInterpreter(file), c.Interpreter);
  }
  EXPECT_EQ(platform::ExecutableInterpreter((Dir.Path() / "missing").string()), "");
}

// What the system says, as the start reports it.
std::u16string SystemText(int error) {
  return platform::FromUtf8(std::system_category().message(error));
}

// A start the system refuses is reported with its reason, naming what is
// missing when the program itself is there; nothing is left running.
TEST_F(ProgramStartTest, ARefusedStartGivesTheSystemsReason) {
  // The bin folder is empty, so neither xdg-open nor wine is found, and a document reports
  // "xdg-open: " with the text for ENOENT.
  UsePath(Bin.string());  // no xdg-open, no wine
  const fs::path document = Dir.Path() / "readme.txt";
  WriteText(document, "no program opens this here");
  struct Case {
    fs::path File;
    std::u16string Reason;
  };
  std::vector<Case> cases = {
      {Dir.Path() / "missing", SystemText(ENOENT)},
      {Dir.Path() / "missing" / "deeper", SystemText(ENOENT)},
      {document, u"xdg-open: " + SystemText(ENOENT)},
  };
  for (const UnstartableProgram& program : UnstartablePrograms()) {
    const fs::path file = Dir.Path() / program.Kind;
    WriteText(file, program.Content);
    cases.push_back({file, platform::FromUtf8(program.Reason)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File.string());
    EXPECT_EQ(StartProgram(FromPath(c.File), u" 2 ru 6"), c.Reason);
    EXPECT_TRUE(HasNoChildren());
  }
  // An empty file name fails at the first stat with ENOENT.
  EXPECT_EQ(StartProgram(u"", u""), SystemText(ENOENT));
}

// A program that this user may not run and cannot make runnable: another
// user's file without the execute bit.
TEST_F(ProgramStartTest, AProgramTheUserMayNotRunIsRefused) {
  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const std::optional<UserIds> nobody = FindUser("nobody");
  ASSERT_TRUE(nobody);
  // others_exec lets the other user reach the script through this folder without being able to
  // list it.
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  const fs::path script = Dir.Path() / "recorder";
  WriteRecorder(script);
  // The other user may read the script but is not its owner, so adding the execute bit fails and
  // every attempt to start it ends with EACCES.
  fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_TRUE(HoldsAsUser(*nobody, [&] {
    return StartProgram(FromPath(script), u"") == SystemText(EACCES) && HasNoChildren();
  }));
  // No record means the recorder never ran.
  EXPECT_FALSE(fs::exists(script.string() + ".out"));
}

}  // namespace
