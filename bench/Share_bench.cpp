// The launcher with its database on a file server: the real Vyr6 program,
// started cold (empty home folder) and warm (nothing changed), with the
// database folder on the local disk and on the share simulator (bench/share)
// at 1 Gbit/s with a 0.5 ms round trip and at 100 Mbit/s with 2 ms, and eight
// users starting warm at once. The installation: a 30 MB program file and
// eight libraries of 1 to 8 MB, 66 MB of executable-like data in one database.
// Prints the time from the launcher's start to its child's start (cold: the
// median of three starts, each with an empty home folder; the share's
// figures of the first), the requests and bytes the share answered, and the
// ratios the goals name (the cold one from starts on the local disk and on
// the share taken in turn). The share needs FUSE: run as root (scripts/bench.sh).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "InstallationWriter.h"
#include "ProgramRun.h"
#include "ShareMount.h"
#include "StoredPrograms.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr int kLibraries = 8;
constexpr int kColdRuns = 3;
// Cold starts on the local disk and on the share taken in turn for the ratio:
// the machine's speed drifts more between one block of starts and the next
// than within a pair.
constexpr int kComparedPairs = 7;
constexpr int kWarmRuns = 5;
constexpr int kUsers = 8;
// Past the timestamp step, so that a start trusts what it recorded.
constexpr std::chrono::milliseconds kSettle{2100};

// The child: marks its start beside itself.
constexpr std::string_view kChild = "#!/bin/sh\n: > \"$0.started\"\n";

struct Figures {
  double Seconds = 0;
  ShareMount::Counters Share;
};

std::u16string Folder(const fs::path& path) {
  return platform::FromPath(path) + u"/";
}

// One user's launcher: its program folder, listing the database in dbFolder,
// and its home folder.
class User {
 public:
  User(const fs::path& root, const fs::path& dbFolder)
      : Program(root / "program"), Home(root / "home") {
    fs::create_directories(Program);
    fs::create_symlink(VYR_LAUNCHER_PATH, Program / "Vyr6");
    WriteFolderSettings(platform::FromPath(Program / "Vyr6.prog.ini"), u"Vyr6", Folder(Home),
                        Folder(root / "temp"));
    AddDatabaseToList(platform::FromPath(Program / "Vyr6.db.ini"), u"RU_VYR", Folder(dbFolder));
  }

  void EmptyHome() const { fs::remove_all(Home); }

  // Starts the launcher; Started() waits for its child's start.
  void Start() {
    fs::remove(Marker());
    Began = Clock::now();
    Run = std::make_unique<ProgramRun>(
        Program / "Vyr6", ProgramRun::Setup{{},
                                            InheritedEnvironmentWith({"QT_QPA_PLATFORM=offscreen"}),
                                            Program,
                                            Program / "stderr"});
  }
  // Seconds from the launcher's start to the child's start; nothing when the
  // child did not start within a minute.
  std::optional<double> Started() {
    if (!PollUntil([&] { return fs::exists(Marker()); }, kPollLimit,
                   std::chrono::milliseconds(1))) {
      return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - Began).count();
    Run.reset();  // the launcher would wait for its closing tick
    return seconds;
  }

 private:
  fs::path Marker() const { return Home / "Lumb.Lumx.exe.started"; }

  fs::path Program;
  fs::path Home;
  Clock::time_point Began;
  std::unique_ptr<ProgramRun> Run;
};

// One start of the user, with what the share answered meanwhile.
std::optional<Figures> StartOnce(User& user, const ShareMount* share) {
  const ShareMount::Counters before = share ? share->Read() : ShareMount::Counters{};
  user.Start();
  const std::optional<double> seconds = user.Started();
  if (!seconds) return std::nullopt;
  return Figures{*seconds, share ? share->Read() - before : ShareMount::Counters{}};
}

struct Setting {
  const char* Name;
  std::optional<ShareMount::Link> Link;  // none: the local disk
};

struct Results {
  Figures Cold;   // the median time of kColdRuns, the share's figures of the first
  Figures Warm;   // the median start of kWarmRuns
  Figures Users;  // all of them started
};

// The start of the median time; REQUIRES: starts not empty.
Figures Median(std::vector<Figures> starts) {
  std::sort(starts.begin(), starts.end(),
            [](const Figures& a, const Figures& b) { return a.Seconds < b.Seconds; });
  return starts[starts.size() / 2];
}

std::optional<Results> Measure(const fs::path& root, const fs::path& server,
                               const Setting& setting) {
  std::unique_ptr<ShareMount> share;
  fs::path databases = server;
  if (setting.Link) {
    share =
        std::make_unique<ShareMount>(VYR_SHARE_SIMULATOR, server, root / "share", *setting.Link);
    if (!share->Mounted()) {
      std::printf("%s: the share simulator did not mount\n", setting.Name);
      return std::nullopt;
    }
    databases = root / "share";
  }
  Results results;
  User user(root / "user", databases / "RU_VYR");
  std::vector<Figures> cold;
  for (int run = 0; run < kColdRuns; ++run) {
    user.EmptyHome();
    const std::optional<Figures> figures = StartOnce(user, share.get());
    if (!figures) return std::nullopt;
    cold.push_back(*figures);
  }
  // Only the first cold start finds bytes not read before.
  results.Cold = {Median(cold).Seconds, cold.front().Share};
  std::this_thread::sleep_for(kSettle);
  if (!StartOnce(user, share.get())) return std::nullopt;  // records what it checked
  std::vector<Figures> warm;
  for (int run = 0; run < kWarmRuns; ++run) {
    const std::optional<Figures> figures = StartOnce(user, share.get());
    if (!figures) return std::nullopt;
    warm.push_back(*figures);
  }
  results.Warm = Median(std::move(warm));

  std::vector<std::unique_ptr<User>> users;
  for (int i = 0; i < kUsers; ++i) {
    users.push_back(
        std::make_unique<User>(root / ("user" + std::to_string(i)), databases / "RU_VYR"));
    if (!StartOnce(*users.back(), share.get())) return std::nullopt;
  }
  std::this_thread::sleep_for(kSettle);
  for (auto& each : users) {
    if (!StartOnce(*each, share.get())) return std::nullopt;
  }
  const ShareMount::Counters before = share ? share->Read() : ShareMount::Counters{};
  const Clock::time_point began = Clock::now();
  for (auto& each : users) each->Start();
  for (auto& each : users) {
    if (!each->Started()) return std::nullopt;
  }
  results.Users = {std::chrono::duration<double>(Clock::now() - began).count(),
                   share ? share->Read() - before : ShareMount::Counters{}};
  return results;
}

struct ColdPair {
  double Local = 0;
  double Share = 0;
};

// The median cold start on the local disk and on the share (at 1 Gbit/s with
// 0.5 ms), of kComparedPairs starts each, taken in turn.
std::optional<ColdPair> CompareCold(const fs::path& root, const fs::path& server) {
  const ShareMount share(VYR_SHARE_SIMULATOR, server, root / "share",
                         {std::chrono::microseconds(500), 1000});
  if (!share.Mounted()) return std::nullopt;
  User local(root / "local", server / "RU_VYR");
  User remote(root / "remote", root / "share" / "RU_VYR");
  std::vector<Figures> localStarts;
  std::vector<Figures> shareStarts;
  const auto startCold = [](User& user, const ShareMount* mount, std::vector<Figures>& starts) {
    user.EmptyHome();
    const std::optional<Figures> figures = StartOnce(user, mount);
    if (figures) starts.push_back(*figures);
    return figures.has_value();
  };
  for (int pair = 0; pair < kComparedPairs; ++pair) {
    if (!startCold(local, nullptr, localStarts) || !startCold(remote, &share, shareStarts)) {
      return std::nullopt;
    }
  }
  return ColdPair{Median(localStarts).Seconds, Median(shareStarts).Seconds};
}

void PrintRow(const char* what, const Figures& figures, bool onShare) {
  std::printf("  %-28s %8.3f s", what, figures.Seconds);
  if (onShare) {
    std::printf("   %6llu requests, %6llu reads, %9.1f KB (%.1f KB distinct)",
                static_cast<unsigned long long>(figures.Share.Requests),
                static_cast<unsigned long long>(figures.Share.Reads), figures.Share.Bytes / 1e3,
                figures.Share.Distinct / 1e3);
  }
  std::printf("\n");
}

const char* Goal(bool met) {
  return met ? "met" : "not met";
}

}  // namespace

int main() {
  const std::string why = ShareMount::WhyNotPossible();
  if (!why.empty()) {
    std::printf("share benchmark skipped: %s\n", why.c_str());
    return 0;
  }
  TempDir root;
  const fs::path server = root.Path() / "server";
  std::size_t total = 0;
  {
    const std::vector<std::uint8_t> child(kChild.begin(), kChild.end());
    // The print program is the large one; the loader and the child are small.
    std::vector<FileToStore> files = LoaderAndLibraries(30 * kMegabyte, kLibraries, kMegabyte);
    files.front().Name = u"Lumb.PrintX.exe";
    total = TotalBytes(files);
    files.push_back({u"Lumb.Lumx.exe", child});
    files.push_back({u"Lumb.LoaderX.exe", child});
    WriteInstalledDatabase(Folder(server / "RU_VYR"), u"RU_VYR", 1, files);
  }
  // Written out before anything is timed: the local starts would share the
  // disk with the writing back of 63 MB.
  sync();
  std::printf("Installation: %.1f MB stored, database file %.1f MB\n", total / 1e6,
              fs::file_size(server / "RU_VYR" / "RU_VYR.dbo") / 1e6);

  const Setting settings[] = {
      {"local disk", std::nullopt},
      {"share, 1 Gbit/s, 0.5 ms", ShareMount::Link{std::chrono::microseconds(500), 1000}},
      {"share, 100 Mbit/s, 2 ms", ShareMount::Link{std::chrono::microseconds(2000), 100}},
  };
  std::vector<std::optional<Results>> results;
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    const Setting& setting = settings[i];
    results.push_back(Measure(root.Path() / std::to_string(i), server, setting));
    std::printf("%s:\n", setting.Name);
    if (!results.back()) {
      std::printf("  a start failed\n");
      continue;
    }
    const bool onShare = setting.Link.has_value();
    PrintRow("cold start (median of 3)", results.back()->Cold, onShare);
    PrintRow("warm start (median)", results.back()->Warm, onShare);
    PrintRow("8 users warm at once", results.back()->Users, onShare);
  }
  if (!results[0] || !results[1]) return 1;
  const Results& local = *results[0];
  const Results& share = *results[1];
  const double warmKiB = share.Warm.Share.Bytes / 1024.0;
  std::printf(
      "warm on the share: %.0f KiB read (goal <= 256: %s), %llu requests (goal <= 64: %s)\n",
      warmKiB, Goal(warmKiB <= 256), static_cast<unsigned long long>(share.Warm.Share.Requests),
      Goal(share.Warm.Share.Requests <= 64));
  const double readTwice = static_cast<double>(share.Cold.Share.Bytes) / share.Cold.Share.Distinct;
  std::printf("cold on the share: bytes read / distinct bytes %.3f (goal <= 1.02: %s)\n", readTwice,
              Goal(readTwice <= 1.02));
  const double linkFloor = share.Cold.Share.Distinct / (1000 * 1e6 / 8);
  const std::optional<ColdPair> cold = CompareCold(root.Path() / "compared", server);
  if (!cold) {
    std::printf("cold starts compared: a start failed\n");
    return 1;
  }
  const double bound = std::max(cold->Local, linkFloor);
  std::printf(
      "cold on the share (%.3f s) / larger of local cold (%.3f s) and link floor (%.3f s), "
      "medians of %d starts each taken in turn: %.2f (goal <= 1.2: %s)\n",
      cold->Share, cold->Local, linkFloor, kComparedPairs, cold->Share / bound,
      Goal(cold->Share <= 1.2 * bound));
  std::printf("warm on the local disk, launcher start to child start: %.1f ms (goal <= 25: %s)\n",
              local.Warm.Seconds * 1e3, Goal(local.Warm.Seconds <= 0.025));
  return 0;
}
