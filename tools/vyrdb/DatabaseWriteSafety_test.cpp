// vyrdb's writes as readers and other writers meet them, with the real
// binary: stores interrupted by signals at several moments, two writers at
// once, a reader that opens and reads the database as the programs do while
// stores run, and databases that root made, read by another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "DatabaseName.h"
#include "DatabaseUpdate.h"
#include "Dbclass.h"
#include "FileLock.h"
#include "InstallationWriter.h"
#include "MemoryStream.h"
#include "OtherUser.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;
using vyrdbtest::SampleBytes;
using vyrdbtest::WriteBytes;

namespace {

// Stored files by name, as the programs read them.
using Contents = std::map<std::u16string, std::vector<std::uint8_t>>;

// The database opened read-only and every stored file read with ReadFile, as
// the launcher does; nothing, and why in failure, when the set does not open
// or a read fails.
std::optional<Contents> ReadAsTheProgramsDo(const fs::path& folder, std::u16string_view name,
                                            std::string& failure) {
  TDbClass database(platform::FromPath(folder) + u"/", std::u16string(name), false);
  if (database.GetStatus() != 0) {
    failure = "does not open: " + platform::ToUtf8(database.GetErrorText());
    return std::nullopt;
  }
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  Contents contents;
  for (const std::u16string& stored : names) {
    platform::MemoryStream stream;
    if (database.ReadFile(stream, stored, 0) != 0) {
      failure = "cannot read " + platform::ToUtf8(stored) + ": " +
                platform::ToUtf8(database.GetErrorText());
      return std::nullopt;
    }
    contents[stored].assign(stream.Data().begin(), stream.Data().end());
  }
  return contents;
}

// The names in the folder of files that a write left under a temporary name.
std::vector<std::string> LeftFiles(const fs::path& folder) {
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".vyrdb-new-") != std::string::npos) left.push_back(name);
  }
  return left;
}

bool ExitedWithZero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The library's own verifier, where it is installed, on every file of the set.
void ExpectVerifies(const fs::path& base) {
  const fs::path verifier = "/usr/bin/db5.3_verify";
  if (!fs::exists(verifier)) return;
  for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
    const fs::path file = fs::path(base).concat(extension);
    ProgramRun run(verifier, {{"-q", file.string()},
                              InheritedEnvironmentWith({}),
                              std::nullopt,
                              base.parent_path() / "verify.stderr"});
    EXPECT_TRUE(ExitedWithZero(run.WaitForExit()))
        << file << ": " << ReadText(base.parent_path() / "verify.stderr");
  }
}

class DatabaseWriteSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder);
    std::ostringstream out;
    CreateCommand({Db(), 1, false}, out);
    StoreCommand({Db(), {Put("Lumb.Lumx.exe", SampleBytes(100'000, 7))}, ""}, out);
    StoreCommand({Db(), {Put("lumb.core.dll", SampleBytes(70'001, 8))}, ""}, out);
  }

  std::string Db() const { return (Folder / "RU_VYR").string(); }
  std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    WriteBytes(Dir.Path() / name, bytes);
    return (Dir.Path() / name).string();
  }
  Contents Read() const {
    std::string failure;
    const std::optional<Contents> contents = ReadAsTheProgramsDo(Folder, u"RU_VYR", failure);
    EXPECT_TRUE(contents) << failure;
    return contents.value_or(Contents{});
  }
  // The binary run with the arguments, its output into files of the test.
  std::unique_ptr<ProgramRun> Vyrdb(const std::vector<std::string>& arguments,
                                    const std::string& tag) const {
    return std::make_unique<ProgramRun>(
        VYRDB_BINARY, ProgramRun::Setup{arguments, InheritedEnvironmentWith({}), std::nullopt,
                                        Stderr(tag), Dir.Path() / (tag + ".stdout")});
  }
  fs::path Stderr(const std::string& tag) const { return Dir.Path() / (tag + ".stderr"); }

  TempDir Dir;
  fs::path Folder = Dir.Path() / "Db";
};

// Killed or interrupted anywhere from its start to its end, a store leaves
// the old database whole or the new one whole; an interrupt or termination
// takes its temporary file with it, and the next write removes what a kill
// left.
TEST_F(DatabaseWriteSafetyTest, AnInterruptedStoreLeavesTheOldDatabaseOrTheNewOneWhole) {
  constexpr std::size_t kBigSize = 3'000'000;
  const std::string big = Put("big.bin", SampleBytes(kBigSize, 100));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(ExitedWithZero(Vyrdb({"store", Db(), big}, "first")->WaitForExit()));
  const auto whole = std::chrono::steady_clock::now() - started;
  Contents state = Read();
  ASSERT_EQ(state.size(), 3u);

  unsigned seed = 100;
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    for (const double moment : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.2}) {
      SCOPED_TRACE("signal " + std::to_string(signal) + " at " + std::to_string(moment));
      Contents stored = state;
      stored[u"big.bin"] = SampleBytes(kBigSize, ++seed);
      WriteBytes(big, stored[u"big.bin"]);
      const std::unique_ptr<ProgramRun> run = Vyrdb({"store", Db(), big}, "interrupted");
      ASSERT_TRUE(run->Started());
      std::this_thread::sleep_for(
          std::chrono::duration_cast<std::chrono::microseconds>(whole * moment));
      run->Signal(signal);
      const std::optional<int> status = run->WaitForExit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(ExitedWithZero(status) || (WIFSIGNALED(*status) && WTERMSIG(*status) == signal))
          << *status;

      const Contents now = Read();
      EXPECT_TRUE(now == state || now == stored) << "neither the old database nor the new one";
      ExpectVerifies(Folder / "RU_VYR");
      if (signal != SIGKILL) {
        EXPECT_EQ(LeftFiles(Folder), std::vector<std::string>{});
      }
      state = now;
    }
  }

  std::ostringstream out;
  std::ostringstream notices;
  StoreCommand({Db(), {Put("after.dll", {1, 2, 3})}, ""}, out, &notices);
  EXPECT_EQ(LeftFiles(Folder), std::vector<std::string>{});
  state[u"after.dll"] = {1, 2, 3};
  EXPECT_EQ(Read(), state);
  ExpectVerifies(Folder / "RU_VYR");
}

// A store started with the hang-up ignored, as nohup starts it, goes on when
// the terminal hangs up.
TEST_F(DatabaseWriteSafetyTest, AStoreStartedWithTheHangUpIgnoredOutlivesIt) {
  Contents state = Read();
  state[u"big.bin"] = SampleBytes(3'000'000, 11);
  const std::string big = Put("big.bin", state[u"big.bin"]);
  const auto former = std::signal(SIGHUP, SIG_IGN);
  const std::unique_ptr<ProgramRun> run = Vyrdb({"store", Db(), big}, "nohup");
  std::signal(SIGHUP, former);
  ASSERT_TRUE(PollUntil([&] { return !LeftFiles(Folder).empty() || Read() == state; }));
  run->Signal(SIGHUP);
  EXPECT_TRUE(ExitedWithZero(run->WaitForExit()));
  EXPECT_EQ(Read(), state);
}

// Two writers at once: the second waits for the first, says so, and both
// changes are in the database; with --no-wait each writing command refuses
// and changes nothing.
TEST_F(DatabaseWriteSafetyTest, TwoWritersAtOnceBothEndWholeOrTheSecondIsRefused) {
  Contents state = Read();
  const std::vector<std::uint8_t> a = SampleBytes(2'000'000, 1);
  const std::vector<std::uint8_t> b = SampleBytes(10, 2);
  {
    auto held = std::make_unique<platform::FileLock>(LockFilePath(ParseDatabaseName(Db())));
    ASSERT_EQ(held->Take(false), platform::FileLock::State::Locked);
    const auto first = Vyrdb({"store", Db(), Put("a.bin", a)}, "a");
    const auto second = Vyrdb({"store", Db(), Put("b.bin", b)}, "b");
    for (const char* tag : {"a", "b"}) {
      EXPECT_TRUE(PollUntil([&] {
        return ReadText(Stderr(tag))
                   .find("vyrdb: waiting for another vyrdb to finish writing " + Db()) !=
               std::string::npos;
      })) << tag;
    }
    EXPECT_EQ(Read(), state) << "nothing written while another writer holds the lock";
    held.reset();
    EXPECT_TRUE(ExitedWithZero(first->WaitForExit())) << ReadText(Stderr("a"));
    EXPECT_TRUE(ExitedWithZero(second->WaitForExit())) << ReadText(Stderr("b"));
  }
  state[u"a.bin"] = a;
  state[u"b.bin"] = b;
  EXPECT_EQ(Read(), state);

  // Started together with nothing held: one waits for the other, unseen.
  const auto c = Vyrdb({"store", Db(), Put("c.bin", SampleBytes(2'000'000, 3))}, "c");
  const auto d = Vyrdb({"store", Db(), Put("d.bin", {4})}, "d");
  EXPECT_TRUE(ExitedWithZero(c->WaitForExit()));
  EXPECT_TRUE(ExitedWithZero(d->WaitForExit()));
  state[u"c.bin"] = SampleBytes(2'000'000, 3);
  state[u"d.bin"] = {4};
  EXPECT_EQ(Read(), state);
  ExpectVerifies(Folder / "RU_VYR");

  std::ostringstream out;
  KeygenCommand({(Dir.Path() / "publisher.key").string()}, out);
  platform::FileLock held(LockFilePath(ParseDatabaseName(Db())));
  ASSERT_EQ(held.Take(false), platform::FileLock::State::Locked);
  const std::vector<std::string> refused[] = {
      {"create", Db(), "--group", "2", "--force", "--no-wait"},
      {"store", Db(), Put("e.bin", {5}), "--no-wait"},
      {"sign", Db(), "--key", (Dir.Path() / "publisher.key").string(), "--no-wait"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    const auto run = Vyrdb(arguments, "refused");
    const std::optional<int> status = run->WaitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 5) << "another vyrdb is writing the database";
    EXPECT_EQ(ReadText(Stderr("refused")),
              "vyrdb: " + Db() + " is being written by another vyrdb (lock file " +
                  Folder.string() +
                  "/.RU_VYR.vyrdb-lock); try again later, or leave out --no-wait to wait for it\n");
    EXPECT_EQ(Read(), state);
  }
}

// A reader that opens the set and reads a stored file as the launcher does,
// over and over while stores replace that file: it only ever meets the old
// database or the new one, never an error.
TEST_F(DatabaseWriteSafetyTest, AReaderSeesTheOldOrTheNewDatabaseWhileStoresRun) {
  constexpr int kVersions = 12;
  std::vector<std::vector<std::uint8_t>> versions;
  for (int i = 0; i < kVersions; ++i) versions.push_back(SampleBytes(300'000 + i, 50 + i));
  std::ostringstream out;
  StoreCommand({Db(), {Put("v0", versions[0])}, "prog.exe"}, out);

  std::atomic<bool> writing = true;
  std::thread writer([&] {
    for (int i = 1; i < kVersions; ++i) {
      const auto run = Vyrdb(
          {"store", Db(), Put("v" + std::to_string(i), versions[i]), "--as", "prog.exe"}, "writer");
      EXPECT_TRUE(ExitedWithZero(run->WaitForExit())) << ReadText(Stderr("writer"));
    }
    writing = false;
  });

  int reads = 0;
  std::vector<bool> seen(kVersions, false);
  std::vector<std::string> failures;
  while (writing || reads == 0) {
    TDbClass database(platform::FromPath(Folder) + u"/", u"RU_VYR", false);
    platform::MemoryStream stream;
    if (database.GetStatus() != 0 || database.ReadFile(stream, u"prog.exe", 0) != 0) {
      failures.push_back(platform::ToUtf8(database.GetErrorText()));
      continue;
    }
    ++reads;
    const std::vector<std::uint8_t> bytes(stream.Data().begin(), stream.Data().end());
    const auto version = std::find(versions.begin(), versions.end(), bytes);
    if (version == versions.end()) {
      failures.push_back("bytes of no version, " + std::to_string(bytes.size()) + " long");
    } else {
      seen[version - versions.begin()] = true;
    }
  }
  writer.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_GT(std::count(seen.begin(), seen.end(), true), 1) << reads << " reads";
}

// The same while create --force replaces the whole set, its three files one
// after the other: the set always opens, with the old group or the new one.
TEST_F(DatabaseWriteSafetyTest, AReaderAlwaysOpensTheSetWhileCreateReplacesIt) {
  std::atomic<bool> writing = true;
  std::thread writer([&] {
    for (int i = 0; i < 10; ++i) {
      const auto run =
          Vyrdb({"create", Db(), "--group", std::to_string(2 - i % 2), "--force"}, "writer");
      EXPECT_TRUE(ExitedWithZero(run->WaitForExit())) << ReadText(Stderr("writer"));
    }
    writing = false;
  });
  int reads = 0;
  std::vector<std::string> failures;
  while (writing || reads == 0) {
    TDbClass database(platform::FromPath(Folder) + u"/", u"RU_VYR", false);
    ++reads;
    if (database.GetStatus() != 0) {
      failures.push_back(platform::ToUtf8(database.GetErrorText()));
    } else if (const std::int32_t group = database.GetDescriptor().Group();
               group != 1 && group != 2) {
      failures.push_back("group " + std::to_string(group));
    }
  }
  writer.join();
  EXPECT_EQ(failures, std::vector<std::string>{}) << reads << " reads";
}

// Written under the strictest umask, the database is readable by all, as
// wide as the database files beside it, and another user reads it.
TEST_F(DatabaseWriteSafetyTest, ADatabaseRootMakesIsReadableByAnotherUser) {
  const auto modes = [&] {
    std::vector<mode_t> found;
    for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
      struct stat info {};
      stat((Db() + extension).c_str(), &info);
      found.push_back(info.st_mode & 07777);
    }
    return found;
  };
  const mode_t former = umask(077);
  std::ostringstream out;
  CreateCommand({Db(), 1, true}, out);
  const std::vector<std::uint8_t> program = SampleBytes(40'000, 9);
  StoreCommand({Db(), {Put("Lumb.Lumx.exe", program)}, ""}, out);
  EXPECT_EQ(modes(), (std::vector<mode_t>{0644, 0644, 0644}));
  fs::permissions(Db() + ".dbt", fs::perms::group_write, fs::perm_options::add);
  StoreCommand({Db(), {Put("lumb.core.dll", {1})}, ""}, out);
  umask(former);
  EXPECT_EQ(modes(), (std::vector<mode_t>{0664, 0664, 0644})) << "never stricter than beside it";

  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const std::optional<UserIds> nobody = FindUser("nobody");
  ASSERT_TRUE(nobody);
  fs::permissions(Dir.Path(), fs::perms::others_exec, fs::perm_options::add);
  const Contents expected{{u"lumb.lumx.exe", program}, {u"lumb.core.dll", {1}}};
  EXPECT_TRUE(HoldsAsUser(*nobody, [&] {
    std::string failure;
    return ReadAsTheProgramsDo(Folder, u"RU_VYR", failure) == expected;
  }));
}

// A database that an earlier writer left readable by its owner alone: check,
// run as another user, names the file it could not open and why, beside the
// message the program would show; list, which cannot do its work, ends with
// the exit code of a denied access.
TEST_F(DatabaseWriteSafetyTest, CheckAsAnotherUserNamesTheFileItCannotOpen) {
  if (const std::string why = WhyUsersCannotBeSwitched(); !why.empty()) GTEST_SKIP() << why;
  const fs::path setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) GTEST_SKIP() << "runs check through setpriv, which is not installed";
  const fs::path program = Dir.Path() / "program";
  const fs::path database = program / "Db" / "RU_VYR";
  fs::create_directories(database);
  for (const char* extension : {".dbo", ".dbt", ".dbi"}) {
    fs::copy_file(Db() + extension, database / (std::string("RU_VYR") + extension));
  }
  fs::permissions(database / "RU_VYR.dbo", fs::perms::owner_read | fs::perms::owner_write);
  AddDatabaseToList(platform::FromPath(program / "Vyr6.db.ini"), u"RU_VYR");
  fs::permissions(Dir.Path(), fs::perms::others_exec, fs::perm_options::add);

  // vyrdb run as nobody with the arguments: its exit code, its standard
  // error in Stderr(name).
  const auto asNobody = [&](const std::vector<std::string>& arguments, const std::string& name) {
    std::vector<std::string> all{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                 VYRDB_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ProgramRun run(setpriv,
                   {all, InheritedEnvironmentWith({"HOME=" + (Dir.Path() / "home").string()}),
                    std::nullopt, Stderr(name), Dir.Path() / (name + ".stdout")});
    const std::optional<int> status = run.WaitForExit();
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  };
  EXPECT_EQ(asNobody({"check", program.string()}, "check"), 1)
      << "a finding: the program would start nothing";
  EXPECT_NE(ReadText(Stderr("check"))
                .find("it would show Ошибка!!!: Не нашли БД группы 1 (EN_VYR или KZ_VYR или "
                      "RU_VYR); RU_VYR does not open: " +
                      (database / "RU_VYR.dbo").string() + ": Permission denied\n"),
            std::string::npos)
      << ReadText(Stderr("check"));
  EXPECT_EQ(asNobody({"list", (database / "RU_VYR.dbo").string()}, "list"), 4)
      << "the system denied access";
  EXPECT_EQ(ReadText(Stderr("list")), "vyrdb: cannot open " + (database / "RU_VYR").string() +
                                          ": " + (database / "RU_VYR.dbo").string() +
                                          ": Permission denied\n");
}

}  // namespace
