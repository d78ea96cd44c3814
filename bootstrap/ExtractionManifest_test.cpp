#include "ExtractionManifest.h"

#include <gtest/gtest.h>

#include <string>

#include "BootstrapHost.h"
#include "FilesOnlyHost.h"
#include "TempDir.h"
namespace {

ExtractedFile Entry(std::uint64_t seed) {
  return {{seed, ~seed}, seed * 1000, {seed << 32, seed + 7}};
}

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kRecorded = 1'800'000'000 * kSecond;

platform::FileStamp Stamp(std::int64_t modified, std::int64_t changed, std::string identity = "7") {
  return {4096, modified, changed, std::move(identity)};
}

// The stamps of a database's three files, all with the given times.
DatabaseStamps Database(std::int64_t modified, std::int64_t changed, std::string identity = "7") {
  DatabaseStamps stamps;
  stamps.DocumentFile = u"/srv/Db/RU_VYR/RU_VYR.dbo";
  for (auto& file : stamps.Files) file = Stamp(modified, changed, identity);
  return stamps;
}

TEST(ExtractionManifestTest, TextReadsBackAsTheSameEntries) {
  ExtractionManifest manifest;
  const DatabaseStamps database = Database(kRecorded - 9 * kSecond, kRecorded - 9 * kSecond);
  manifest.RecordLibraries(database, kRecorded, {u"a.dll", u"\u0436.dll"});
  manifest.Record(u"Lumb.Loader.exe", Entry(1));
  manifest.Record(u"with space.dll", Entry(2));
  ExtractedFile stamped = Entry(3);
  stamped.Database = ExtractionManifest::StateOf(database);
  stamped.DatabaseRecorded = kRecorded;
  stamped.Home = Stamp(kRecorded - kSecond, -kSecond, "ff00");
  stamped.HomeRecorded = kRecorded;
  stamped.Signed = Digest{1, 2, 3};
  manifest.Record(u"\u0436\u0443\u0440.dll", stamped);
  const ExtractionManifest again = ExtractionManifest::FromText(manifest.Text());
  EXPECT_EQ(manifest.Text(), again.Text());
  ASSERT_NE(nullptr, again.Find(u"\u0436\u0443\u0440.dll"));
  EXPECT_TRUE(*again.Find(u"\u0436\u0443\u0440.dll") == stamped);
  ASSERT_NE(nullptr, again.RecordedLibraries(database));
  EXPECT_EQ(*again.RecordedLibraries(database),
            (std::vector<std::u16string>{u"a.dll", u"\u0436.dll"}));
}

// The racy rule: a stamp counts only when its times lie more than the
// timestamp step before the moment it was recorded.
TEST(RacyRuleTest, AStampIsSettledOnlyWhenItsTimesLieMoreThanTheStepBack) {
  const struct {
    const char* Name;
    std::int64_t Modified;
    std::int64_t Changed;
    bool Settled;
  } cases[] = {
      {"both 3 s back", kRecorded - 3 * kSecond, kRecorded - 3 * kSecond, true},
      {"modified 1 s back", kRecorded - kSecond, kRecorded - 3 * kSecond, false},
      {"changed 1 s back", kRecorded - 3 * kSecond, kRecorded - kSecond, false},
      {"exactly the step back", kRecorded - 2 * kSecond, kRecorded - 2 * kSecond, false},
      {"one nanosecond more", kRecorded - 2 * kSecond - 1, kRecorded - 2 * kSecond - 1, true},
      {"in the future", kRecorded + 3600 * kSecond, kRecorded + 3600 * kSecond, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Settled, IsSettled(Stamp(c.Modified, c.Changed), kRecorded)) << c.Name;
  }
}

// An entry's stored side is taken as read only in the very state it was read
// in, and only when that state's stamps were settled at that read.
TEST(ExtractionManifestTest, ADatabaseStateIsTrustedOnlyAsRecordedAndSettled) {
  const DatabaseStamps settled = Database(kRecorded - 5 * kSecond, kRecorded - 5 * kSecond);
  const DatabaseStamps recent = Database(kRecorded - kSecond, kRecorded - kSecond);
  DatabaseStamps unstamped = settled;
  unstamped.Files[1].reset();
  const struct {
    const char* Name;
    DatabaseStamps ReadIn;  // the state the entry was read in
    DatabaseStamps Now;     // what the database shows now
    const char16_t* Why;
  } cases[] = {
      {"the same settled state", settled, settled, u""},
      {"the same state, too recent at its read", recent, recent, u"database stamps too recent"},
      {"another identity", settled, Database(kRecorded - 5 * kSecond, kRecorded - 5 * kSecond, "8"),
       u"database changed since recorded"},
      {"another change time", settled, Database(kRecorded - 5 * kSecond, kRecorded - 4 * kSecond),
       u"database changed since recorded"},
      {"a file without a stamp", settled, unstamped, u"database without a stamp"},
  };
  for (const auto& c : cases) {
    ExtractionManifest manifest;
    manifest.RecordDatabase(c.ReadIn);
    ExtractedFile entry = Entry(1);
    entry.Database = ExtractionManifest::StateOf(c.ReadIn);
    entry.DatabaseRecorded = kRecorded;
    EXPECT_EQ(std::u16string_view(c.Why), manifest.WhyNotTrusted(entry, c.Now)) << c.Name;
  }
  EXPECT_EQ(u"database not recorded for it", ExtractionManifest().WhyNotTrusted(Entry(1), settled));
}

// Texts that are close to a manifest but not one: each reads as empty.
TEST(ExtractionManifestTest, AnythingButAWholeManifestReadsAsEmpty) {
  ExtractionManifest manifest;
  manifest.Record(u"a.dll", Entry(1));
  const std::string good = manifest.Text();
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),
      "vyr extraction manifest 3" + good.substr(good.find('\n')),
      good.substr(good.find('\n') + 1),
      good + good,
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(ExtractionManifest().Text(), ExtractionManifest::FromText(text).Text()) << text;
  }
  EXPECT_EQ(good, ExtractionManifest::FromText(good).Text());
}

// Two starts of one user that load the same manifest and save in turn keep
// what both recorded; an entry one forgot stays when the other wrote it anew.
TEST(ExtractionManifestTest, StartsThatMeetMergeWhatTheyRecorded) {
  TempDir home;
  FilesOnlyHost host;
  ExtractionManifest first = ExtractionManifest::Load(home.Folder());
  ExtractionManifest second = ExtractionManifest::Load(home.Folder());
  first.Record(u"a.dll", Entry(1));
  second.Record(u"b.dll", Entry(2));
  first.Save(host, home.Folder());
  second.Save(host, home.Folder());
  const ExtractionManifest both = ExtractionManifest::Load(home.Folder());
  ASSERT_NE(nullptr, both.Find(u"a.dll"));
  ASSERT_NE(nullptr, both.Find(u"b.dll"));

  ExtractionManifest forgetting = ExtractionManifest::Load(home.Folder());
  ExtractionManifest rewriting = ExtractionManifest::Load(home.Folder());
  forgetting.Forget(u"a.dll");
  forgetting.Forget(u"b.dll");
  rewriting.Record(u"a.dll", Entry(3));
  rewriting.Save(host, home.Folder());
  forgetting.Save(host, home.Folder());
  const ExtractionManifest after = ExtractionManifest::Load(home.Folder());
  ASSERT_NE(nullptr, after.Find(u"a.dll"));
  EXPECT_TRUE(*after.Find(u"a.dll") == Entry(3));
  EXPECT_EQ(nullptr, after.Find(u"b.dll"));
}

}  // namespace
