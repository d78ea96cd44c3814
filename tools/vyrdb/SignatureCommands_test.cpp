// keygen, sign, verify, the "signed" column of list, and check under the
// publisher check, on real databases and real key files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandError.h"
#include "Commands.h"
#include "Dbclass.h"
#include "HostileSignatureRecords.h"
#include "InstallationWriter.h"
#include "MemoryStream.h"
#include "ProfileFile.h"
#include "RoleTable.h"
#include "SignatureSequence.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Copies text into bytes.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Hexadecimal of DigestOf(bytes), the form sign prints after "BLAKE2b-256".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : DigestOf(bytes)) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 0xF];
  }
  return text;
}

// The number a signing's report gives in its last line.
std::uint64_t SequenceOf(const std::string& report) {
  // The last ", sequence " (11 characters) is in sign's final line, "signed N stored files of DB,
  // sequence S, public key K". The digits run up to the next comma.
  const std::size_t at = report.rfind(", sequence ") + 11;
  return std::stoull(report.substr(at, report.find(',', at) - at));
}

// SetUp stores two files in RU_VYR and runs keygen. PublicKey is keygen's output without its
// newline.
class SignatureCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteInstalledDatabase(Folder(), u"RU_VYR", 1,
                           std::vector<FileToStore>{{u"Lumb.Lumb.exe", Bytes("#!/bin/sh\n")},
                                                    {u"a.dll", Bytes("library")}});
    std::ostringstream out;
    KeygenCommand({KeyFile()}, out);
    // 32 bytes in base64 make 44 characters and one newline.
    PublicKey = out.str().substr(0, out.str().size() - 1);
  }

  // The folder ends in "/"; Db() is the folder followed by the database name, the form the
  // commands take.
  std::u16string Folder() const { return platform::FromPath(Dir.Path() / "Db" / "RU_VYR") + u"/"; }
  std::string Db() const { return (Dir.Path() / "Db" / "RU_VYR" / "RU_VYR").string(); }
  std::string KeyFile() const { return (Dir.Path() / "publisher.key").string(); }

  // No catch here: a refusal reaches the test as a CommandError.
  std::string Sign(std::optional<std::uint64_t> sequence = std::nullopt) {
    std::ostringstream out;
    SignCommand({Db(), KeyFile(), sequence}, out);
    return out.str();
  }
  // The report of verify, and whether it passed; Failure: the exit code of
  // its failure.
  std::pair<std::string, bool> Verify(const std::string& key, bool json = false) {
    std::ostringstream out;
    try {
      VerifyCommand({Db(), key, json}, out);
      Failure.reset();
      return {out.str(), true};
    } catch (const CommandError& error) {
      Failure = error.Exit();
      return {out.str() + (json ? "" : std::string("error: ") + error.what()), false};
    }
  }
  void Store(std::u16string_view name, std::string_view content) {
    // Opened for writing and stored directly, outside sign, to make changes that verify must
    // catch.
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, StoreFile(*database.GetDocFile(), name, Bytes(content)));
  }
  void Delete(std::u16string_view name) {
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, DeleteStoredFile(*database.GetDocFile(), name));
  }
  // The publisher's secret key, as keygen wrote it.
  SecretSeed Seed() const {
    // Takes the 44 base64 characters after the prefix, which are the 32-byte seed.
    const std::vector<std::uint8_t> file = vyrdbtest::ReadBytes(KeyFile());
    const std::string text(file.begin(), file.end());
    const std::string prefix = "vyr publisher secret key 1 ";
    return *SecretSeed::FromBytes(*FromBase64(text.substr(prefix.size(), 44)));
  }
  // The "signed" column of list's JSON, by file name: "-" before any record, then "yes",
  // "changed", "no", and "record" for the record's own file.
  std::map<std::string, std::string> SignedColumn() {
    std::ostringstream out;
    ListCommand({Db(), true}, out);
    std::map<std::string, std::string> column;
    for (const auto& file : nlohmann::json::parse(out.str())) column[file["name"]] = file["signed"];
    return column;
  }

  TempDir Dir;
  std::string PublicKey;
  std::optional<ExitCode> Failure;
};

// SetUp already ran keygen, so this second call must throw and leave the file's bytes and the
// output unchanged.
TEST_F(SignatureCommandsTest, KeygenWritesAPrivateFileAndNeverReplacesOne) {
#ifndef _WIN32  // on Windows the file takes the access its folder gives
  struct stat info {};
  ASSERT_EQ(0, stat(KeyFile().c_str(), &info));
  // Only the owner may read and write it: 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  EXPECT_EQ(PublicKey.size(), 44u);
  const std::vector<std::uint8_t> before = vyrdbtest::ReadBytes(KeyFile());
  std::ostringstream out;
  EXPECT_THROW(KeygenCommand({KeyFile()}, out), CommandError);
  EXPECT_EQ(vyrdbtest::ReadBytes(KeyFile()), before);
  EXPECT_EQ(out.str(), "");
}

TEST_F(SignatureCommandsTest, SignThenVerifyEveryFileAndTheSequenceGrows) {
  // Before any signing, list shows "-" for both files, with names as list gives them.
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{{"a.dll", "-"}, {"lumb.lumb.exe", "-"}}));
  // An explicit 5 with no previous record. Files are listed by name: 7 bytes of "library", then 10
  // of "#!/bin/sh\n".
  const std::string report = Sign(5);
  EXPECT_EQ(report,
            "signature record found before: none\n"
            "sequence 5: given by --sequence\n"
            "group 1, as the descriptor gives it\n"
            "vouches for a.dll: 7 bytes, BLAKE2b-256 " +
                Hex(Bytes("library")) +
                "\n"
                "vouches for lumb.lumb.exe: 10 bytes, BLAKE2b-256 " +
                Hex(Bytes("#!/bin/sh\n")) +
                "\n"
                "signed 2 stored files of " +
                Db() + ", sequence 5, public key " + PublicKey + "\n");
  const auto [verified, passed] = Verify(PublicKey);
  EXPECT_TRUE(passed) << verified;
  EXPECT_EQ(verified,
            "signature record: database RU_VYR, group 1, sequence 5, signed by this key\n"
            "      signed  a.dll\n"
            "      signed  lumb.lumb.exe\n");
  // The record's own file now shows as "record" beside the two signed files.
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{
                {"a.dll", "yes"}, {"lumb.lumb.exe", "yes"}, {"vyr.signatures", "record"}}));

  // Without --sequence: the signing clock's UTC date and time, far above 5.
  const std::uint64_t clock = SequenceOf(Sign());
  // The clock number reads as YYYYMMDDhhmmss, so any current time lies between these bounds.
  EXPECT_GE(clock, 20240101000000u);
  EXPECT_LT(clock, 99991231235960u);
  // A second signing without --sequence finds the first as a verified record with its clock
  // number.
  EXPECT_NE(Sign().find("signature record found before: sequence " + std::to_string(clock) +
                        ", signed by this key\n"),
            std::string::npos);
  // A number above the clock is followed by one above it; a number not above
  // the one signed before is refused.
  EXPECT_EQ(SequenceOf(Sign(99991231235959u)), 99991231235959u);
  EXPECT_NE(Sign().find("sequence 99991231235960: one above the record found before"),
            std::string::npos);
  // Asking for the number just signed is refused; one above it is accepted.
  EXPECT_THROW(Sign(99991231235960u), CommandError);
  EXPECT_EQ(SequenceOf(Sign(99991231235961u)), 99991231235961u);
}

// The number comes from a record that verifies with the signing key, and from
// nothing else: a deleted record does not restart it at 1, and a record
// planted by another key (or none at all) does not move it.
TEST_F(SignatureCommandsTest, TheNextNumberIgnoresARecordTheKeyDidNotSign) {
  // Another key's seed, and a number just below the largest. A planted record carrying it must not
  // push the next sequence up.
  const SecretSeed other = SecretSeed::Generate();
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max() - 1;
  struct Case {
    const char* What;
    std::function<void()> Plant;
    std::string Found;
  };
  const Case cases[] = {
      {"deleted", [&] { Delete(u"vyr.signatures"); }, "none"},
      {"planted by another key",
       [&] {
         StoreSignatureRecord(Folder(), u"RU_VYR",
                              EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", last, {}), other));
       },
       "not signed by this key, not followed"},
      {"planted unsigned", [&] { Store(u"vyr.signatures", "VSIG and the number 2^64-2"); },
       "damaged, not followed"},
      {"planted in the first layout",
       [&] {
         StoreSignatureRecord(Folder(), u"RU_VYR", FirstLayoutRecord(u"RU_VYR", last, other));
       },
       "of the first layout, not followed"},
      {"planted of 20000 chunks",
       [&] {
         TDbClass database(Folder(), u"RU_VYR", true);
         ASSERT_EQ(0, StoreRecordOfManyChunks(*database.GetDocFile(), 20000));
       },
       "too large, not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Every case starts from a fresh record of sequence 5, signed by the fixture's key.
    Delete(u"vyr.signatures");
    Sign(5);
    c.Plant();
    const std::string report = Sign();
    EXPECT_NE(report.find("signature record found before: " + c.Found + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(": the signing clock, UTC date and time\n"), std::string::npos);
    // Each time the new number comes from the clock, which is below last, so the planted number
    // was not followed.
    EXPECT_GT(SequenceOf(report), 20240101000000u);
    EXPECT_LT(SequenceOf(report), last);
  }
  // The last number the key can sign ends the sequence with a clear message.
  Sign(std::numeric_limits<std::uint64_t>::max());
  try {
    Sign();
    ADD_FAILURE() << "signed above the largest number";
  } catch (const CommandError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot grow any more"), std::string::npos);
  }
}

// 23:59:58.999 on a leap day truncates to whole seconds: 20240229235958.
TEST(SignatureSequenceTest, TheClockGivesItsUtcDateAndTime) {
  using namespace std::chrono;
  EXPECT_EQ(ClockSequence(sys_days(year(2024) / 2 / 29) + hours(23) + minutes(59) + seconds(58) +
                          milliseconds(999)),
            20240229235958u);
  // Midnight gives six trailing zeros.
  EXPECT_EQ(ClockSequence(sys_days(year(2031) / 1 / 2)), 20310102000000u);
}

// Unasked and Verified give the clock or the previous number plus one, whichever is larger:
// kClock+5 gives kClock+6. Any other previous kind gives the clock. An asked number must exceed a
// verified previous one but is free otherwise, even 1. Sequence 0 marks a refusal.
TEST(SignatureSequenceTest, ChoiceByThePreviousRecord) {
  using Kind = PreviousRecord::Kind;
  constexpr std::uint64_t kClock = 20250101120000;
  struct Case {
    PreviousRecord Previous;
    std::optional<std::uint64_t> Asked;
    std::uint64_t Sequence;  // 0: refused
  };
  const Case cases[] = {
      {{Kind::None, 0}, std::nullopt, kClock},
      {{Kind::Verified, 7}, std::nullopt, kClock},
      {{Kind::Verified, kClock - 1}, std::nullopt, kClock},
      {{Kind::Verified, kClock}, std::nullopt, kClock + 1},
      {{Kind::Verified, kClock + 5}, std::nullopt, kClock + 6},
      {{Kind::NotVerified, 0}, std::nullopt, kClock},
      {{Kind::Damaged, 0}, std::nullopt, kClock},
      {{Kind::Verified, 7}, 8, 8},
      {{Kind::Verified, 7}, 7, 0},
      {{Kind::Verified, 7}, 6, 0},
      {{Kind::NotVerified, 0}, 1, 1},
      {{Kind::None, 0}, 1, 1},
      {{Kind::Verified, std::numeric_limits<std::uint64_t>::max()}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Described(c.Previous) + ", asked " + (c.Asked ? std::to_string(*c.Asked) : "-"));
    if (c.Sequence == 0) {
      EXPECT_THROW(ChooseSequence(c.Previous, c.Asked, kClock), CommandError);
    } else {
      EXPECT_EQ(ChooseSequence(c.Previous, c.Asked, kClock).Sequence, c.Sequence);
    }
  }
}

TEST_F(SignatureCommandsTest, SignAndVerifyShowTheirProgressAndVerifyItsVerdictAsJson) {
  // Only the zero delay is used; each command gets its own stream for the bar, apart from its
  // report.
  const ProgressDisplay terminal{nullptr, std::chrono::milliseconds(0)};
  std::ostringstream signing;
  std::ostringstream out;
  SignCommand({Db(), KeyFile(), std::nullopt}, out, nullptr, {&signing, terminal.Delay});
  EXPECT_TRUE(signing.str().starts_with("\rsign [")) << signing.str();
  // The last item drawn during signing is lumb.lumb.exe, the last stored name at that point.
  EXPECT_TRUE(signing.str().ends_with("] 100% lumb.lumb.exe\n")) << signing.str();
  std::ostringstream verifying;
  VerifyCommand({Db(), PublicKey, true}, out, {&verifying, terminal.Delay});
  EXPECT_TRUE(verifying.str().starts_with("\rverify [")) << verifying.str();
  // By now the record is stored, so verify's bar ends on vyr.signatures.
  EXPECT_TRUE(verifying.str().ends_with("100% vyr.signatures\n")) << verifying.str();
  // out holds sign's report first, so the JSON starts at the first '{'.
  const nlohmann::json json = nlohmann::json::parse(out.str().substr(out.str().find('{')));
  EXPECT_EQ(json["verified"], true);
  EXPECT_EQ(json["files"], nlohmann::json::parse(R"([{"name": "a.dll", "state": "signed"},
                                                     {"name": "lumb.lumb.exe", "state": "signed"}])"));
}

TEST_F(SignatureCommandsTest, VerifyReportsEveryDeparture) {
  // Signed at sequence 1; then one file changes, one is added and one is deleted.
  Sign(1);
  Store(u"a.dll", "librarY");
  Store(u"b.dll", "added");
  {
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, DeleteStoredFile(*database.GetDocFile(), u"lumb.lumb.exe"));
  }
  const auto [report, passed] = Verify(PublicKey);
  EXPECT_FALSE(passed);
  // Finding, not Failed: the record itself held and only the files departed.
  EXPECT_EQ(Failure, ExitCode::Finding);
  EXPECT_EQ(report,
            "signature record: database RU_VYR, group 1, sequence 1, signed by this key\n"
            "     changed  a.dll\n"
            "  not signed  b.dll\n"
            "     missing  lumb.lumb.exe\n"
            "error: 3 of 3 files of " +
                Db() + " are not as signed");
  // list no longer shows the deleted file, and marks the added one "no".
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{
                {"a.dll", "changed"}, {"b.dll", "no"}, {"vyr.signatures", "record"}}));

  // The record is printed and problem is null, because the record verifies; only the files fail.
  const nlohmann::json json = nlohmann::json::parse(Verify(PublicKey, true).first);
  EXPECT_EQ(Failure, ExitCode::Finding);
  EXPECT_EQ(json["database"], Db());
  EXPECT_EQ(json["record"],
            (nlohmann::json{{"database", "RU_VYR"}, {"group", 1}, {"sequence", 1}}));
  EXPECT_TRUE(json["problem"].is_null());
  EXPECT_EQ(json["files"], nlohmann::json::parse(R"([{"name": "a.dll", "state": "changed"},
                                                     {"name": "b.dll", "state": "not signed"},
                                                     {"name": "lumb.lumb.exe", "state": "missing"}])"));
  EXPECT_EQ(json["verified"], false);
}

TEST_F(SignatureCommandsTest, VerifyRefusesARecordThatDoesNotHold) {
  // A second key pair, written beside the first, whose public half verify is given in one case.
  const std::string otherKey = [&] {
    std::ostringstream out;
    KeygenCommand({(Dir.Path() / "other.key").string()}, out);
    return out.str().substr(0, out.str().size() - 1);
  }();
  struct Case {
    const char* What;
    std::function<void()> Apply;
    std::string Key;
    std::string Error;
    ExitCode Code;
  };
  // The cases run in order on the same database, each starting from what the previous left.
  // "another key" signs with the fixture's key and verifies with the other; "another group" signs
  // again and then moves the descriptor to group 2.
  const Case cases[] = {
      {"no record", [] {}, PublicKey, "holds no readable signature record", ExitCode::Finding},
      {"another key", [&] { Sign(); }, otherKey, "is not signed by this key", ExitCode::Finding},
      {"damaged", [&] { Store(u"vyr.signatures", "VSIG but nothing more"); }, PublicKey,
       "is damaged", ExitCode::Finding},
      {"first layout",
       [&] { StoreSignatureRecord(Folder(), u"RU_VYR", FirstLayoutRecord(u"RU_VYR", 9, Seed())); },
       PublicKey, "has the first layout", ExitCode::Finding},
      {"another group",
       [&] {
         Sign();
         SetDatabaseGroup(Folder(), u"RU_VYR", 2);
       },
       PublicKey, "was made for group 1, its descriptor gives group 2", ExitCode::Finding},
      {"20000 chunks",
       [&] {
         TDbClass database(Folder(), u"RU_VYR", true);
         ASSERT_EQ(0, StoreRecordOfManyChunks(*database.GetDocFile(), 20000));
       },
       PublicKey, "is larger than 1048576 bytes", ExitCode::Finding},
      {"not a key", [] {}, "abc", "--public is not an Ed25519 public key", ExitCode::Usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    c.Apply();
    const auto [report, passed] = Verify(c.Key);
    EXPECT_FALSE(passed);
    EXPECT_EQ(Failure, c.Code);
    EXPECT_NE(report.find(c.Error), std::string::npos) << report;
    // The usage case stops before the JSON check, as the key fails before any report.
    if (c.Code != ExitCode::Finding) continue;
    const nlohmann::json json = nlohmann::json::parse(Verify(c.Key, true).first);
    // With a record problem, the JSON carries no record and an empty file list.
    EXPECT_TRUE(json["record"].is_null());
    EXPECT_NE(json["problem"].get<std::string>().find(c.Error), std::string::npos);
    EXPECT_EQ(json["files"], nlohmann::json::array());
    EXPECT_EQ(json["verified"], false);
  }
}

TEST_F(SignatureCommandsTest, VerifyNamesTheDatabaseARecordWasMadeFor) {
  // A record signed by the right key for another database, copied here.
  Sign();
  // A second database, KZ_VYR, signed with the same key; its record is then copied into RU_VYR.
  fs::create_directories(Dir.Path() / "Db" / "KZ_VYR");
  WriteInstalledDatabase(platform::FromPath(Dir.Path() / "Db" / "KZ_VYR") + u"/", u"KZ_VYR", 1, {});
  {
    std::ostringstream out;
    SignCommand({(Dir.Path() / "Db" / "KZ_VYR" / "KZ_VYR").string(), KeyFile(), std::nullopt}, out);
  }
  TDbClass other(platform::FromPath(Dir.Path() / "Db" / "KZ_VYR") + u"/", u"KZ_VYR", false);
  platform::MemoryStream record;
  ASSERT_EQ(0, other.ReadFile(record, u"vyr.signatures", 0));
  // The copied record verifies under the key, so only the database name check in RecordProblem
  // rejects it.
  StoreSignatureRecord(Folder(), u"RU_VYR", record.Data());
  const auto [report, passed] = Verify(PublicKey);
  EXPECT_FALSE(passed);
  EXPECT_NE(report.find("was made for the database KZ_VYR"), std::string::npos) << report;
}

TEST_F(SignatureCommandsTest, SignRefusesAKeyFileItDidNotMake) {
  // The prefix is right, but four base64 characters are far short of the 44 a seed takes.
  vyrdbtest::WriteBytes(Dir.Path() / "bad.key", Bytes("vyr publisher secret key 1 AAAA\n"));
  std::ostringstream out;
  EXPECT_THROW(SignCommand({Db(), (Dir.Path() / "bad.key").string(), std::nullopt}, out),
               CommandError);
  // The refusal comes before the database is touched, so a.dll stays "-".
  EXPECT_EQ(SignedColumn()["a.dll"], "-");
}

// check runs the programs' own steps: each refusal is reported with its reason.
TEST_F(SignatureCommandsTest, CheckReportsWhatThePublisherCheckRefuses) {
  // The program folder is the temporary folder itself; its role "Start" takes its home, temp and
  // publisher key from section [Start] of Vyr7.prog.ini.
  const fs::path program = Dir.Path();
  AddDatabaseToList(platform::FromPath(program / "Vyr7.db.ini"), u"RU_VYR");
  platform::ProfileFile settings(platform::FromPath(program / "Vyr7.prog.ini"));
  settings.WriteString(u"Start", u"HomePath", platform::FromPath(Dir.Path() / "home"));
  settings.WriteString(u"Start", u"TempPath", platform::FromPath(Dir.Path() / "temp"));
  settings.WriteString(u"Start", u"PublisherKey", platform::FromUtf8(PublicKey));

  const auto check = [&] {
    std::ostringstream out;
    try {
      CheckCommand({program.string(), "Start"}, out);
    } catch (const CommandError& error) {
      out << "error: " << error.what();
    }
    return out.str();
  };
  std::string report = check();
  EXPECT_NE(report.find("would refuse RU_VYR: no signature record"), std::string::npos) << report;
  // Besides its own reason, check reports the programs' own message for the refusal.
  EXPECT_NE(report.find("Подпись БД RU_VYR неверна или отсутствует"), std::string::npos);

  Sign();
  // After signing, one file changes and one is added; check reports each with its reason.
  Store(u"Lumb.Lumb.exe", "#!/bin/sh\n# changed\n");
  Store(u"b.dll", "added");
  report = check();
  EXPECT_NE(report.find("would refuse Lumb.Lumb.exe: changed since it was signed"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("would refuse b.dll: not signed"), std::string::npos);
  EXPECT_NE(report.find("Lumb.Lumb.exe не найден!!!"), std::string::npos);
  // check creates no home folder, even though the settings name one.
  EXPECT_FALSE(fs::exists(Dir.Path() / "home"));

  {
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, StoreRecordOfManyChunks(*database.GetDocFile(), 20000));
  }
  // A record of 20000 chunks is refused as too large before anything else is judged.
  report = check();
  EXPECT_NE(report.find("would refuse RU_VYR: signature record too large"), std::string::npos)
      << report;
}

#ifndef _WIN32  // mode bits; on Windows the access list decides (keygen makes it private)
// As ssh refuses such a key: a key file that its group or others may read or
// write signs nothing, whatever it holds.
TEST_F(SignatureCommandsTest, SignRefusesAKeyFileOthersMayReadOrWrite) {
  // Any one permission beyond the owner's read and write, even group execute, makes the file
  // refused.
  for (const fs::perms others : {fs::perms::group_read, fs::perms::others_read,
                                 fs::perms::others_write, fs::perms::group_exec}) {
    fs::permissions(KeyFile(), fs::perms::owner_read | fs::perms::owner_write | others);
    std::ostringstream out;
    try {
      SignCommand({Db(), KeyFile(), std::nullopt}, out);
      ADD_FAILURE() << "signed with a key file of mode " << static_cast<int>(others);
    } catch (const CommandError& error) {
      EXPECT_NE(std::string(error.what()).find("is not yours alone: its mode 0"), std::string::npos)
          << error.what();
      // The message names the chmod that makes the file private.
      EXPECT_NE(std::string(error.what()).find("chmod 600 " + KeyFile()), std::string::npos);
    }
    EXPECT_EQ(SignedColumn()["a.dll"], "-");
  }
  // Back at 0600, signing goes ahead and a.dll becomes "yes".
  fs::permissions(KeyFile(), fs::perms::owner_read | fs::perms::owner_write);
  Sign();
  EXPECT_EQ(SignedColumn()["a.dll"], "yes");
}
#endif

// Each program reads "PublisherKey" from the section of the name it runs
// under: check warns when programs that share a home folder differ in it, and
// of an entry that is there but empty, which turns the check off.
TEST_F(SignatureCommandsTest, CheckWarnsOfKeySettingsThatLeaveARoleUnchecked) {
  const fs::path program = Dir.Path();
  AddDatabaseToList(platform::FromPath(program / "Vyr6.db.ini"), u"RU_VYR");
  const std::u16string home = platform::FromPath(Dir.Path() / "home");
  // Every launcher role shares the same home folder, so check compares their publisher keys.
  for (const std::u16string_view role : kLauncherRoleNames) {
    WriteFolderSettings(platform::FromPath(program / "Vyr6.prog.ini"), role, home,
                        platform::FromPath(Dir.Path() / "temp"));
  }
  platform::ProfileFile lumx(platform::FromPath(program / "Vyr6.prog.ini"));
  lumx.WriteString(u"Vyr6", u"PublisherKey", platform::FromUtf8(PublicKey));
  platform::ProfileFile lumb(platform::FromPath(program / "Vyr7.prog.ini"));
  // An entry that is present but empty, in another settings file, produces its own warning.
  lumb.WriteString(u"Tavra7", u"PublisherKey", u"");

  // Only the warning lines are kept; a failing check is swallowed since its verdict does not
  // matter here.
  const auto warnings = [&] {
    std::ostringstream out;
    try {
      CheckCommand({program.string(), "Vyr6"}, out);
    } catch (const CommandError&) {
    }
    std::string lines;
    std::istringstream report(out.str());
    for (std::string line; std::getline(report, line);) {
      if (line.starts_with("warning: ")) lines += line + "\n";
    }
    return lines;
  };
  // The home folder is shown with a trailing path separator.
  const std::string separator(1, static_cast<char>(platform::kPathSeparator));
  const std::string emptyTavra7 = "warning: \"PublisherKey\" in section [Tavra7] of " +
                                  (program / "Vyr7.prog.ini").string() +
                                  " is empty: Tavra7 starts programs without the publisher check\n";
  EXPECT_EQ(warnings(), emptyTavra7 + "warning: the programs that share the home folder " +
                            platform::ToUtf8(home) + separator +
                            " differ in their publisher key: Vyr6 " + PublicKey +
                            "; Vyr67 none; Tavra6 none; Tavra67 none\n");

  // Once every role in both files carries the same key, neither warning remains.
  for (const std::u16string_view role : kLauncherRoleNames) {
    lumx.WriteString(role, u"PublisherKey", platform::FromUtf8(PublicKey));
  }
  lumb.WriteString(u"Tavra7", u"PublisherKey", platform::FromUtf8(PublicKey));
  lumb.WriteString(u"Vyr7", u"PublisherKey", platform::FromUtf8(PublicKey));
  EXPECT_EQ(warnings(), "");
}

}  // namespace
