// The warm start: files that the manifest vouches for and that are unchanged
// on both sides are left untouched; anything else (an edited file, a changed
// database, a damaged or edited manifest) costs a full extraction and never
// leaves a wrong file. Each run here is the bootstrap's own sequence: load the
// manifest, copy every name out, save the manifest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BootstrapHost.h"
#include "DatabaseRead.h"
#include "Dbclass.h"
#include "ExtractionManifest.h"
#include "FileHolder.h"
#include "HomeFolderExtraction.h"
#include "MemoryStream.h"
#include "PlatformError.h"
#include "StorageTestFixtures.h"
#include "StoredFileCopy.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Real file effects, with the files saved recorded; the design is chosen.
class RecordingHost : public BootstrapHost {
 public:
  explicit RecordingHost(ExtractionDesign design) : Design(design) {}
  ExtractionDesign Extraction() const override { return Design; }
  void ShowMessage(std::u16string_view, std::u16string_view) override {}
  void Beep(unsigned) override {}
  std::optional<std::u16string> StartProgram(std::u16string_view, std::u16string_view) override {
    return std::nullopt;
  }
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override {
    const std::string name = fs::path(platform::ToPath(path)).filename().string();
    if (name == FailingSave) throw platform::PlatformError("Cannot create file " + name);
    Saved.push_back(name);
    BootstrapHost::SaveFile(path, content);
  }
  bool IsFileInUse(std::u16string_view path) override {
    ++UseQuestions;
    return BootstrapHost::IsFileInUse(path);
  }
  bool RemoveFile(std::u16string_view path) override {
    ++UseQuestions;
    return BootstrapHost::RemoveFile(path);
  }
  void FileChecked(std::u16string_view path, FileFinding finding,
                   std::u16string_view why) override {
    const std::string name = fs::path(platform::ToPath(path)).filename().string();
    if (finding != FileFinding::Written) Kept.push_back(name);
    Findings[name] = {finding, platform::ToUtf8(why)};
  }

  ExtractionDesign Design;
  std::string FailingSave;  // the save of this file name raises
  std::vector<std::string> Saved;
  int UseQuestions = 0;           // whether a file is in use, asked or implied by a deletion
  std::vector<std::string> Kept;  // as the host was told of them
  std::map<std::string, std::pair<FileFinding, std::string>> Findings;
};

const std::u16string_view kNames[] = {u"Lumb.Loader.exe", u"a.dll", u"b.dll"};

// Longer than the coarsest timestamp step that stamps must lie back.
constexpr std::chrono::milliseconds kPastTheTimestampStep{2100};

// What changes when a file is written again or replaced: on Linux its inode
// and modification time; on Windows its modification time (100 ns steps).
#ifdef _WIN32
struct FileStamp {
  fs::file_time_type Modified;
  bool operator==(const FileStamp& other) const = default;
};

FileStamp StampOf(const fs::path& path) {
  std::error_code error;
  const FileStamp stamp{fs::last_write_time(path, error)};
  EXPECT_FALSE(error) << path;
  return stamp;
}
#else
struct FileStamp {
  ino_t Inode;
  timespec Modified;
  bool operator==(const FileStamp& other) const {
    return Inode == other.Inode && Modified.tv_sec == other.Modified.tv_sec &&
           Modified.tv_nsec == other.Modified.tv_nsec;
  }
};

FileStamp StampOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
  return {info.st_ino, info.st_mtim};
}
#endif

class WarmStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string errorText;
    ASSERT_EQ(0, CreateInstalledDatabase(Dir.Folder(), u"db", 1, errorText));
    StoreAll(1);
  }

  // Stores one name anew, with contents of the same size that depend on seed,
  // in the database of the folder (the test's own by default).
  void StoreOne(std::u16string_view name, std::uint32_t seed, std::u16string folder = {}) {
    TDbClass writable(folder.empty() ? Dir.Folder() : folder, u"db", true);
    ASSERT_EQ(0, writable.GetStatus());
    Bytes& bytes = Stored[std::u16string(name)];
    bytes = PatternBytes(bytes.size(), seed);
    ASSERT_EQ(0, StoreFile(*writable.GetDocFile(), name, bytes));
  }

  // A first start, then, once the stamps of the database and of the files it
  // wrote lie more than the timestamp step back, a start that checks their
  // content and records them again: from then on starts trust them.
  void ExtractAndSettle() {
    Run();
    std::this_thread::sleep_for(kPastTheTimestampStep);
    ExpectAll(CopyOutcome::Kept, Run());
  }

  // How the last run found each file.
  FileFinding FindingOf(const char* name) const { return Host->Findings.at(name).first; }
  std::string WhyOf(const char* name) const { return Host->Findings.at(name).second; }

  // Stores every name with contents that depend on seed.
  void StoreAll(std::uint32_t seed) {
    TDbClass writable(Dir.Folder(), u"db", true);
    ASSERT_EQ(0, writable.GetStatus());
    std::uint32_t size = 100000;
    for (const std::u16string_view name : kNames) {
      Stored[std::u16string(name)] = PatternBytes(size, seed * 10 + size);
      ASSERT_EQ(0, StoreFile(*writable.GetDocFile(), name, Stored[std::u16string(name)]));
      size /= 3;
    }
  }

  // One run into the home folder; the outcome of each name.
  // With lookAhead, the files after one are decoded while it is saved.
  std::map<std::u16string, CopyOutcome> Run(ExtractionDesign design = ExtractionDesign::Warm,
                                            const char* home = "home", bool lookAhead = false,
                                            const std::string& failingSave = {}) {
    const std::u16string homeDir = platform::FromUtf8((Dir.Path() / home).string()) + u"/";
    fs::create_directories(Dir.Path() / home);
    Host = std::make_unique<RecordingHost>(design);
    Host->FailingSave = failingSave;
    std::map<std::u16string, CopyOutcome> outcomes;
    HomeFolderExtraction extraction(*Host, homeDir);
    const DatabaseRead read(Dir.Folder(), u"db", true);
    TDbClass database(Dir.Folder(), u"db", false);
    EXPECT_EQ(0, database.GetStatus());
    extraction.BeginDatabase(database, u"db", read);
    const std::vector<std::u16string> names(std::begin(kNames), std::end(kNames));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::span<const std::u16string> following =
          lookAhead ? std::span(names).subspan(i + 1) : std::span<const std::u16string>();
      outcomes[names[i]] = extraction.CopyOut(names[i], InUseRule::KeepVouched, following);
    }
    extraction.EndDatabase();
    extraction.Finish();
    return outcomes;
  }

  fs::path Home(std::u16string_view name) const {
    return Dir.Path() / "home" / platform::ToPath(name);
  }
  fs::path ManifestPath() const { return Home(kManifestFileName); }

  void ExpectStoredBytesInHome() {
    for (const std::u16string_view name : kNames) {
      EXPECT_TRUE(FileBytes(Home(name)) == Stored[std::u16string(name)]) << platform::ToUtf8(name);
    }
  }

  static void ExpectAll(CopyOutcome expected, const std::map<std::u16string, CopyOutcome>& got) {
    for (const auto& [name, outcome] : got) {
      EXPECT_EQ(static_cast<int>(expected), static_cast<int>(outcome)) << platform::ToUtf8(name);
    }
  }

  TempDir Dir;
  std::map<std::u16string, Bytes> Stored;
  std::unique_ptr<RecordingHost> Host;
};

TEST_F(WarmStartTest, UnchangedFilesAreLeftUntouched) {
  ExpectAll(CopyOutcome::Written, Run());
  std::map<std::u16string_view, FileStamp> before;
  for (const std::u16string_view name : kNames) before.emplace(name, StampOf(Home(name)));

  ExpectAll(CopyOutcome::Kept, Run());
  for (const std::u16string_view name : kNames) {
    EXPECT_TRUE(before.at(name) == StampOf(Home(name))) << platform::ToUtf8(name);
  }
  EXPECT_TRUE(Host->Saved.empty()) << "nothing changed, so nothing is written";
  EXPECT_EQ(Host->Kept, (std::vector<std::string>{"Lumb.Loader.exe", "a.dll", "b.dll"}));
  ExpectStoredBytesInHome();
}

TEST_F(WarmStartTest, AFileChangedInTheHomeFolderIsReplaced) {
  const struct {
    const char* Name;
    std::function<void(const fs::path&)> Change;
  } cases[] = {
      {"one byte changed, same size",
       [](const fs::path& p) {
         Bytes bytes = FileBytes(p);
         bytes[bytes.size() / 2] ^= 1;
         WriteFileBytes(p, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
       }},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
      {"grown", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) + 1); }},
      {"deleted", [](const fs::path& p) { fs::remove(p); }},
#ifndef _WIN32  // symlinks are Linux's
      {"a symlink to an equal copy",
       [](const fs::path& p) {
         fs::copy_file(p, p.string() + ".copy");
         fs::remove(p);
         fs::create_symlink(p.string() + ".copy", p);
       }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Run();
    c.Change(Home(u"a.dll"));
    const std::map<std::u16string, CopyOutcome> outcomes = Run();
    EXPECT_EQ(CopyOutcome::Written, outcomes.at(u"a.dll"));
    EXPECT_EQ(CopyOutcome::Kept, outcomes.at(u"b.dll"));
    EXPECT_EQ(Host->Kept, (std::vector<std::string>{"Lumb.Loader.exe", "b.dll"}));
    EXPECT_FALSE(fs::is_symlink(Home(u"a.dll")));
    ExpectStoredBytesInHome();
  }
}

TEST_F(WarmStartTest, EveryFileIsReplacedWhenTheDatabaseChanged) {
  Run();
  StoreAll(2);
  ExpectAll(CopyOutcome::Written, Run());
  ExpectStoredBytesInHome();
}

TEST_F(WarmStartTest, ADamagedOrEditedManifestCostsAFullExtraction) {
  const auto edit = [](std::function<void(std::string&)> change) {
    return [change](const fs::path& p) {
      const Bytes bytes = FileBytes(p);
      std::string text(bytes.begin(), bytes.end());
      change(text);
      WriteFileBytes(p, text);
    };
  };
  // Points every entry at the content hash of another file, with a check line
  // that matches: the files themselves then disagree with the manifest.
  const auto forged = [](const fs::path& p) {
    const Bytes bytes = FileBytes(p);
    ExtractionManifest manifest =
        ExtractionManifest::FromText(std::string(bytes.begin(), bytes.end()));
    for (const std::u16string_view name : kNames) {
      manifest.Record(name, {{}, 3, HashBytes(std::vector<std::uint8_t>{1, 2, 3})});
    }
    WriteFileBytes(p, manifest.Text());
  };
  const struct {
    const char* Name;
    std::function<void(const fs::path&)> Damage;
  } cases[] = {
      {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
      {"cut in the middle", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
      {"one hash digit changed", edit([](std::string& t) { t[t.find('\t') + 1] ^= 1; })},
      {"check line gone", edit([](std::string& t) { t.resize(t.rfind("check")); })},
      {"not text at all", [](const fs::path& p) { WriteFileBytes(p, std::string(500, '\xff')); }},
      {"a folder in its place",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
      {"entries forged with a valid check line", forged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Dir.Path() / "home");
    Run();
    c.Damage(ManifestPath());
    ExpectAll(CopyOutcome::Written, Run());
    ExpectStoredBytesInHome();
  }
}

TEST_F(WarmStartTest, ARewrittenManifestServesTheNextRun) {
  Run();
  fs::resize_file(ManifestPath(), 10);
  ExpectAll(CopyOutcome::Written, Run());
  ExpectAll(CopyOutcome::Kept, Run());
}

TEST_F(WarmStartTest, AVouchedFileInUseIsKeptWithoutAskingWhetherItIsInUse) {
  Run();
  const FileStamp before = StampOf(Home(u"a.dll"));
  FileHolder holder(Home(u"a.dll"), kLoadedUse);
  ExpectAll(CopyOutcome::Kept, Run());
  EXPECT_EQ(0, Host->UseQuestions);
  EXPECT_TRUE(before == StampOf(Home(u"a.dll")));
  ExpectStoredBytesInHome();
}

TEST_F(WarmStartTest, AChangedFileInUseIsNeitherKeptNorDeleted) {
  Run();
  WriteFileBytes(Home(u"a.dll"), "edited");
  FileHolder holder(Home(u"a.dll"), kLoadedUse);
  EXPECT_EQ(CopyOutcome::InUse, Run().at(u"a.dll"));
  EXPECT_TRUE(FileBytes(Home(u"a.dll")) == Bytes({'e', 'd', 'i', 't', 'e', 'd'}));
}

TEST_F(WarmStartTest, FullAndWarmDesignsWriteTheSameBytes) {
  ExpectAll(CopyOutcome::Written, Run(ExtractionDesign::Full, "full"));
  ExpectAll(CopyOutcome::Written, Run(ExtractionDesign::Warm, "home"));
  EXPECT_FALSE(fs::exists(Dir.Path() / "full" / platform::ToPath(kManifestFileName)));
  for (const std::u16string_view name : kNames) {
    EXPECT_TRUE(FileBytes(Dir.Path() / "full" / platform::ToPath(name)) == FileBytes(Home(name)));
  }
  ExpectStoredBytesInHome();
}

// Decoding the next file while one is saved changes nothing a host sees: the
// same outcomes, the same saves in the same order, the same bytes, through a
// cold start, a warm one, an edited file and a changed database.
TEST_F(WarmStartTest, DecodingAheadChangesNothingTheHostSees) {
  const std::function<void()> steps[] = {
      [] {},
      [] {},
      [this] {
        WriteFileBytes(Dir.Path() / "home" / "a.dll", "edited");
        WriteFileBytes(Dir.Path() / "ahead" / "a.dll", "edited");
      },
      [this] { StoreAll(2); },
  };
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    SCOPED_TRACE(step);
    steps[step]();
    const auto plain = Run(ExtractionDesign::Warm, "home");
    const std::vector<std::string> plainSaves = Host->Saved;
    EXPECT_TRUE(plain == Run(ExtractionDesign::Warm, "ahead", true));
    EXPECT_EQ(plainSaves, Host->Saved);
    for (const std::u16string_view name : kNames) {
      EXPECT_TRUE(FileBytes(Dir.Path() / "ahead" / platform::ToPath(name)) ==
                  FileBytes(Home(name)));
    }
  }
  ExpectStoredBytesInHome();
}

TEST_F(WarmStartTest, ASaveThatFailsWhileTheNextFileDecodesStopsThereWithItsMessage) {
  for (const bool lookAhead : {false, true}) {
    SCOPED_TRACE(lookAhead);
    const char* home = lookAhead ? "ahead" : "home";
    try {
      Run(ExtractionDesign::Warm, home, lookAhead, "a.dll");
      ADD_FAILURE() << "the save did not raise";
    } catch (const platform::PlatformError& error) {
      EXPECT_STREQ("Cannot create file a.dll", error.what());
    }
    EXPECT_EQ(std::vector<std::string>{"Lumb.Loader.exe"}, Host->Saved);
    EXPECT_FALSE(fs::exists(Dir.Path() / home / "b.dll"));
  }
}

// Once settled, a warm start trusts the stamps of both sides: every file is
// kept without a read, and nothing is written, not even the manifest.
TEST_F(WarmStartTest, SettledStampsKeepEveryFileAndWriteNothing) {
  ExtractAndSettle();
  const FileStamp manifestBefore = StampOf(ManifestPath());
  ExpectAll(CopyOutcome::Kept, Run());
  for (const char* name : {"Lumb.Loader.exe", "a.dll", "b.dll"}) {
    EXPECT_EQ(FileFinding::KeptByStamps, FindingOf(name)) << name << ": " << WhyOf(name);
  }
  EXPECT_TRUE(Host->Saved.empty());
  EXPECT_TRUE(manifestBefore == StampOf(ManifestPath()));
}

// Stamps recorded within the timestamp step of the files' last change are not
// trusted: the next start checks the content, whatever the stamps show.
TEST_F(WarmStartTest, StampsRecordedTooSoonAfterAChangeAreCheckedByContent) {
  Run();
  ExpectAll(CopyOutcome::Kept, Run());
  for (const char* name : {"Lumb.Loader.exe", "a.dll", "b.dll"}) {
    EXPECT_EQ(FileFinding::KeptAfterContentCheck, FindingOf(name)) << name;
    EXPECT_EQ("home file stamp too recent", WhyOf(name)) << name;
  }
}

// However a database file changes, its stamps show it: in place with its size
// kept, replaced by a rename with its times copied, or touched back to the
// modification time it had. The changed file lands; the others are checked.
TEST_F(WarmStartTest, ADatabaseChangedInAnyWayIsNoticed) {
  const fs::path document = Dir.Path() / "db.dbo";
  const struct {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"changed in place, size kept",
       [&] {
         const std::uintmax_t size = fs::file_size(document);
         StoreOne(u"a.dll", 71);
         EXPECT_EQ(size, fs::file_size(document)) << "the size is meant to stay";
       }},
      {"replaced by a rename, times copied",
       [&] {
         const fs::path staging = Dir.Path() / "staging";
         fs::create_directory(staging);
         for (const char* file : {"db.dbo", "db.dbt", "db.dbi"}) {
           fs::copy_file(Dir.Path() / file, staging / file);
         }
         StoreOne(u"a.dll", 72, platform::FromPath(staging) + u"/");
         fs::last_write_time(staging / "db.dbo", fs::last_write_time(document));
         fs::rename(staging / "db.dbo", document);
         fs::remove_all(staging);
       }},
      {"touched back to its old modification time",
       [&] {
         const fs::file_time_type modified = fs::last_write_time(document);
         StoreOne(u"a.dll", 73);
         fs::last_write_time(document, modified);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Dir.Path() / "home");
    ExtractAndSettle();
    c.Change();
    const std::map<std::u16string, CopyOutcome> outcomes = Run();
    EXPECT_EQ(CopyOutcome::Written, outcomes.at(u"a.dll"));
    EXPECT_EQ("stored file changed", WhyOf("a.dll"));
    for (const char* name : {"Lumb.Loader.exe", "b.dll"}) {
      EXPECT_EQ(FileFinding::KeptAfterContentCheck, FindingOf(name)) << name;
      EXPECT_EQ("database changed since recorded", WhyOf(name)) << name;
    }
    ExpectStoredBytesInHome();
  }
}

// A file a user edited keeping its size and setting its time back shows
// another change time: it is replaced.
TEST_F(WarmStartTest, AHomeFileEditedWithItsTimeSetBackIsReplaced) {
  ExtractAndSettle();
  const fs::file_time_type modified = fs::last_write_time(Home(u"a.dll"));
  Bytes edited = FileBytes(Home(u"a.dll"));
  edited[0] ^= 1;
  WriteFileBytes(Home(u"a.dll"), {reinterpret_cast<const char*>(edited.data()), edited.size()});
  fs::last_write_time(Home(u"a.dll"), modified);
  EXPECT_EQ(CopyOutcome::Written, Run().at(u"a.dll"));
  EXPECT_EQ("home file changed", WhyOf("a.dll"));
  EXPECT_EQ(FileFinding::KeptByStamps, FindingOf("b.dll"));
  ExpectStoredBytesInHome();
}

// A time ahead of the moment a stamp was recorded (a server clock ahead of
// this one) never counts as settled: such a file is checked by content at
// every start.
TEST_F(WarmStartTest, AStampInTheFutureIsNeverTrusted) {
  ExtractAndSettle();
  fs::last_write_time(Home(u"a.dll"), fs::file_time_type::clock::now() + std::chrono::hours(1));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ExpectAll(CopyOutcome::Kept, Run());
    EXPECT_EQ(FileFinding::KeptAfterContentCheck, FindingOf("a.dll"));
    EXPECT_EQ(FileFinding::KeptByStamps, FindingOf("b.dll"));
  }
  EXPECT_EQ("home file stamp too recent", WhyOf("a.dll"));
  ExpectStoredBytesInHome();
}

// A manifest of the first layout vouches by content only: one check of every
// file, nothing written, and then the files are recorded with their stamps.
TEST_F(WarmStartTest, AManifestOfTheFirstLayoutCostsOneCheckOfEachFile) {
  Run();
  const Bytes current = FileBytes(ManifestPath());
  const std::string text(current.begin(), current.end());
  std::string body = "vyr extraction manifest 1\n";
  for (std::size_t at = text.find("\nfile\t"); at != std::string::npos;
       at = text.find("\nfile\t", at + 1)) {
    // file, name, records, size, content: the first layout's four fields.
    std::vector<std::string> fields;
    std::size_t start = at + 1;
    for (int i = 0; i < 5; ++i) {
      const std::size_t tab = text.find('\t', start);
      fields.push_back(text.substr(start, tab - start));
      start = tab + 1;
    }
    body += fields[1] + "\t" + fields[2] + "\t" + fields[3] + "\t" + fields[4] + "\n";
  }
  const std::string check =
      HashText(HashBytes({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));
  WriteFileBytes(ManifestPath(), body + "check\t" + check + "\n");

  ExpectAll(CopyOutcome::Kept, Run());
  for (const char* name : {"Lumb.Loader.exe", "a.dll", "b.dll"}) {
    EXPECT_EQ(FileFinding::KeptAfterContentCheck, FindingOf(name)) << name;
  }
  EXPECT_TRUE(Host->Saved.empty());
  const Bytes rewritten = FileBytes(ManifestPath());
  EXPECT_TRUE(
      std::string(rewritten.begin(), rewritten.end()).starts_with("vyr extraction manifest 2\n"));
}

}  // namespace
