// Starts beside a writer we do not control: a process that rewrites the
// stored files of the installed database in place, as another program would
// (the library without an environment, each rewrite handing the freed pages
// back to the file system, so the file shrinks and grows), while the
// launcher's bootstrap runs warm start after warm start on a home folder of
// its own. Two versions of every stored file alternate; every chunk of a
// version carries that version's mark, so a file put together from both shows.
// Then rounds of eight cold starts at once on one home folder, and a warm start
// on a home folder the user cannot write. Prints the counts the goals name:
// crashes, mixed files written, recorded or started, starts that found no
// group-1 database, starts that read the database again, a manifest that does
// not vouch for every file, and whether the read-only start started its child.
//
// Usage: vyr_stress_writer [WARM_STARTS] [COLD_ROUNDS]   (default 300 and 50)
// The read-only home needs root (the start then runs as "nobody").
#include <bzlib.h>
#include <db_cxx.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BootstrapHost.h"
#include "ContentHash.h"
#include "ExtractionManifest.h"
#include "InstallationWriter.h"
#include "LauncherContext.h"
#include "PlatformError.h"
#include "RecordKey.h"
#include "RunBootstrap.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kChunk = 32000;
constexpr std::size_t kProgramChunks = 40;

// The files of one version: every chunk begins with its version's mark.
std::vector<FileToStore> Version(char mark) {
  const auto file = [mark](std::u16string name, std::size_t chunks, std::uint32_t seed) {
    Bytes bytes(chunks * kChunk - 1000);
    std::mt19937 random(seed);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>('a' + random() % 20);
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
      bytes[at] = static_cast<std::uint8_t>(mark);
    return FileToStore{std::move(name), std::move(bytes)};
  };
  return {file(u"Lumb.Lumx.exe", kProgramChunks, 1), file(u"Lumb.LoaderX.exe", 3, 2),
          file(u"Lumb.PrintX.exe", 5, 3), file(u"one.dll", 20, 4), file(u"two.dll", 8, 5)};
}

// Runs the launcher's bootstrap; false with the error message or the
// platform's error when it started nothing.
bool Start(const LauncherContext& context, BootstrapHost& host, std::u16string& error) {
  try {
    return RunBootstrap(context, {}, host, error);
  } catch (const platform::PlatformError& failure) {
    error = platform::FromUtf8(failure.what());
    return false;
  }
}

// Which version the bytes are: 'A', 'B', or 0 when they are neither whole.
char VersionOf(const Bytes& bytes, const std::map<char, std::map<std::u16string, Bytes>>& versions,
               const std::u16string& name) {
  for (const auto& [mark, files] : versions) {
    if (files.at(name) == bytes) return mark;
  }
  return 0;
}

// Rewrites every stored file of the version in place through the library,
// as another program writing the database would, then frees the pages.
void RewriteInPlace(const std::string& document, const std::vector<FileToStore>& files) {
  Db database(nullptr, 0);
  database.set_errcall([](const DbEnv*, const char*, const char*) {});
  if (database.open(nullptr, document.c_str(), nullptr, DB_BTREE, 0, 0) != 0) return;
  for (const FileToStore& file : files) {
    for (std::uint32_t chunk = 0; chunk * kChunk <= file.Bytes.size(); ++chunk) {
      const std::optional<RecordKey> key =
          MakeStoredFileKey(0, platform::ToLowerAscii(file.Name), chunk);
      const RecordKey::Bytes keyBytes = key->Encode();
      const std::size_t size = std::min(kChunk, file.Bytes.size() - chunk * kChunk);
      std::vector<char> compressed(size + size / 100 + 700);
      unsigned int compressedSize = static_cast<unsigned int>(compressed.size());
      BZ2_bzBuffToBuffCompress(
          compressed.data(), &compressedSize,
          reinterpret_cast<char*>(const_cast<std::uint8_t*>(file.Bytes.data() + chunk * kChunk)),
          static_cast<unsigned int>(size), 9, 0, 30);
      Dbt keyDbt(const_cast<std::uint8_t*>(keyBytes.data()),
                 static_cast<std::uint32_t>(keyBytes.size()));
      Dbt data(compressed.data(), compressedSize);
      database.put(nullptr, &keyDbt, &data, 0);
    }
  }
  DB_COMPACT compact{};
  database.compact(nullptr, nullptr, nullptr, &compact, DB_FREE_SPACE, nullptr);
  database.close(0);
}

// Real file effects; the program start is recorded with the bytes started.
class StressHost : public BootstrapHost {
 public:
  void ShowMessage(std::u16string_view, std::u16string_view) override {}
  void Beep(unsigned) override {}
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view) override {
    Started = ReadBytes(platform::ToPath(file));
    return std::nullopt;
  }
  void DatabaseExamined(const DbEntry&, const TDbClass&) override { ++Opens; }

  static Bytes ReadBytes(const fs::path& file) {
    const std::string text = ReadText(file);
    return {text.begin(), text.end()};
  }

  std::optional<Bytes> Started;
  int Opens = 0;
};

struct Tally {
  int Starts = 0;
  int NoGroupOne = 0;
  int OtherFailures = 0;
  int ReadAgain = 0;
  int MixedWritten = 0;
  int MixedRecorded = 0;
  int MixedStarted = 0;
};

LauncherContext ContextFor(const fs::path& program, const fs::path& home) {
  LauncherContext context = DeriveLauncherContext(platform::FromPath(program / "Vyr6"));
  context.HomeDir = platform::FromPath(home) + u"/";
  context.TempDir = platform::FromPath(home.parent_path() / "temp") + u"/";
  return context;
}

// Checks the home folder after a start: every file and every manifest entry
// whole, of one version.
void CheckHome(const fs::path& home,
               const std::map<char, std::map<std::u16string, Bytes>>& versions, Tally& tally) {
  const ExtractionManifest manifest = ExtractionManifest::Load(platform::FromPath(home) + u"/");
  for (const auto& [name, bytes] : versions.begin()->second) {
    const fs::path file = home / platform::ToPath(name);
    if (!fs::exists(file)) continue;
    const Bytes content = StressHost::ReadBytes(file);
    if (VersionOf(content, versions, name) == 0) ++tally.MixedWritten;
    const ExtractedFile* entry = manifest.Find(name);
    if (entry != nullptr && entry->Size == content.size() && HashBytes(content) == entry->Content &&
        VersionOf(content, versions, name) == 0) {
      ++tally.MixedRecorded;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int warmStarts = argc > 1 ? std::stoi(argv[1]) : 300;
  const int coldRounds = argc > 2 ? std::stoi(argv[2]) : 50;
  TempDir root;
  fs::permissions(root.Path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path program = root.Path() / "program";
  fs::create_directories(program);
  std::map<char, std::map<std::u16string, Bytes>> versions;
  for (const char mark : {'A', 'B'}) {
    for (const FileToStore& file : Version(mark)) versions[mark][file.Name] = file.Bytes;
  }
  const std::u16string folder = platform::FromPath(program / "Db" / "RU_VYR") + u"/";
  WriteInstalledDatabase(folder, u"RU_VYR", 1, Version('A'));
  AddDatabaseToList(platform::FromPath(program / "Vyr6.db.ini"), u"RU_VYR");
  const std::string document = platform::ToUtf8(folder) + "RU_VYR.dbo";

  // The writer: version after version, in place, with pauses of up to a
  // quarter of a second.
  const pid_t writer = fork();
  if (writer == 0) {
    std::mt19937 random(7);
    for (int round = 0;; ++round) {
      RewriteInPlace(document, Version(round % 2 == 0 ? 'B' : 'A'));
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 250));
    }
  }

  Tally tally;
  int crashes = 0;
  const fs::path home = root.Path() / "warm" / "home";
  fs::create_directories(home);
  for (int start = 0; start < warmStarts; ++start) {
    // A start of its own process: a crash is counted, not suffered.
    int report[2];
    if (pipe(report) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      StressHost host;
      std::u16string error;
      const bool started = Start(ContextFor(program, home), host, error);
      Tally mine;
      mine.Starts = 1;
      mine.ReadAgain = host.Opens > 1 ? 1 : 0;
      mine.NoGroupOne = error.starts_with(u"Не нашли БД группы 1") ? 1 : 0;
      mine.OtherFailures = !started && mine.NoGroupOne == 0 ? 1 : 0;
      mine.MixedStarted =
          host.Started && VersionOf(*host.Started, versions, u"Lumb.Lumx.exe") == 0 ? 1 : 0;
      (void)!write(report[1], &mine, sizeof mine);
      _exit(0);
    }
    close(report[1]);
    Tally mine;
    const bool reported = read(report[0], &mine, sizeof mine) == sizeof mine;
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!reported || !WIFEXITED(status)) {
      ++crashes;
      continue;
    }
    tally.Starts += mine.Starts;
    tally.NoGroupOne += mine.NoGroupOne;
    tally.OtherFailures += mine.OtherFailures;
    tally.ReadAgain += mine.ReadAgain;
    tally.MixedStarted += mine.MixedStarted;
    CheckHome(home, versions, tally);
  }
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::printf("%d warm starts beside a writer rewriting the database in place:\n", warmStarts);
  std::printf("  crashes %d (goal 0); mixed files written %d, recorded %d, started %d (goal 0)\n",
              crashes, tally.MixedWritten, tally.MixedRecorded, tally.MixedStarted);
  std::printf(
      "  \"no group-1 database\" %d (goal 0); other failed starts %d; read the database again %d\n",
      tally.NoGroupOne, tally.OtherFailures, tally.ReadAgain);

  std::fflush(stdout);
  // Eight cold starts at once on one home folder, round after round.
  int incomplete = 0;
  for (int round = 0; round < coldRounds; ++round) {
    const fs::path shared = root.Path() / ("cold" + std::to_string(round)) / "home";
    fs::create_directories(shared);
    std::vector<pid_t> starts;
    for (int i = 0; i < 8; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        StressHost host;
        std::u16string error;
        _exit(Start(ContextFor(program, shared), host, error) ? 0 : 1);
      }
      starts.push_back(child);
    }
    for (const pid_t child : starts) waitpid(child, nullptr, 0);
    const ExtractionManifest manifest = ExtractionManifest::Load(platform::FromPath(shared) + u"/");
    for (const auto& [name, bytes] : versions['A']) {
      const ExtractedFile* entry = manifest.Find(name);
      const Bytes content = StressHost::ReadBytes(shared / platform::ToPath(name));
      if (entry == nullptr || HashBytes(content) != entry->Content) {
        ++incomplete;
        break;
      }
    }
  }
  std::printf(
      "%d rounds of 8 cold starts at once: %d left a manifest that does not vouch for every file "
      "(goal 0)\n",
      coldRounds, incomplete);

  // A warm start on a home folder its user cannot write.
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) {
    std::printf("read-only home: skipped (needs root and the user nobody)\n");
    return 0;
  }
  const fs::path locked = root.Path() / "locked" / "home";
  fs::create_directories(locked);
  {
    StressHost host;
    std::u16string error;
    Start(ContextFor(program, locked), host, error);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  {
    StressHost host;
    std::u16string error;
    Start(ContextFor(program, locked), host, error);  // recorded settled
  }
  fs::permissions(root.Path() / "locked", fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(locked, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const auto& entry : fs::directory_iterator(locked)) {
    fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
    StressHost host;
    std::u16string error;
    const bool started = Start(ContextFor(program, locked), host, error);
    std::printf("read-only home: the warm start %s%s\n", started ? "started its child" : "failed: ",
                started ? "" : platform::ToUtf8(error).c_str());
    std::fflush(stdout);
    _exit(started ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
