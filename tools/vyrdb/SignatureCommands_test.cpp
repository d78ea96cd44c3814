// keygen, sign, verify, the "signed" column of list, and check under the
// publisher check, on real databases and real key files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandError.h"
#include "Commands.h"
#include "Dbclass.h"
#include "InstallationWriter.h"
#include "MemoryStream.h"
#include "ProfileFile.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "Text.h"
#include "VyrdbTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

class SignatureCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteInstalledDatabase(Folder(), u"RU_VYR", 1,
                           std::vector<FileToStore>{{u"Lumb.Lumb.exe", Bytes("#!/bin/sh\n")},
                                                    {u"a.dll", Bytes("library")}});
    std::ostringstream out;
    KeygenCommand({KeyFile()}, out);
    PublicKey = out.str().substr(0, out.str().size() - 1);
  }

  std::u16string Folder() const { return platform::FromPath(Dir.Path() / "Db" / "RU_VYR") + u"/"; }
  std::string Db() const { return (Dir.Path() / "Db" / "RU_VYR" / "RU_VYR").string(); }
  std::string KeyFile() const { return (Dir.Path() / "publisher.key").string(); }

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
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, StoreFile(*database.GetDocFile(), name, Bytes(content)));
  }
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

TEST_F(SignatureCommandsTest, KeygenWritesAPrivateFileAndNeverReplacesOne) {
#ifndef _WIN32  // on Windows the file takes the access its folder gives
  struct stat info {};
  ASSERT_EQ(0, stat(KeyFile().c_str(), &info));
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
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{{"a.dll", "-"}, {"lumb.lumb.exe", "-"}}));
  EXPECT_NE(
      Sign().find("signed 2 stored files of " + Db() + ", sequence 1, public key " + PublicKey),
      std::string::npos);
  const auto [report, passed] = Verify(PublicKey);
  EXPECT_TRUE(passed) << report;
  EXPECT_EQ(report,
            "signature record: database RU_VYR, sequence 1, signed by this key\n"
            "      signed  a.dll\n"
            "      signed  lumb.lumb.exe\n");
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{
                {"a.dll", "yes"}, {"lumb.lumb.exe", "yes"}, {"vyr.signatures", "record"}}));
  EXPECT_NE(Sign().find("sequence 2,"), std::string::npos);
  EXPECT_NE(Sign(10).find("sequence 10,"), std::string::npos);
  EXPECT_THROW(Sign(10), CommandError);
}

TEST_F(SignatureCommandsTest, SignAndVerifyShowTheirProgressAndVerifyItsVerdictAsJson) {
  const ProgressDisplay terminal{nullptr, std::chrono::milliseconds(0)};
  std::ostringstream signing;
  std::ostringstream out;
  SignCommand({Db(), KeyFile(), std::nullopt}, out, nullptr, {&signing, terminal.Delay});
  EXPECT_TRUE(signing.str().starts_with("\rsign [")) << signing.str();
  EXPECT_TRUE(signing.str().ends_with("] 100% lumb.lumb.exe\n")) << signing.str();
  std::ostringstream verifying;
  VerifyCommand({Db(), PublicKey, true}, out, {&verifying, terminal.Delay});
  EXPECT_TRUE(verifying.str().starts_with("\rverify [")) << verifying.str();
  EXPECT_TRUE(verifying.str().ends_with("100% vyr.signatures\n")) << verifying.str();
  const nlohmann::json json = nlohmann::json::parse(out.str().substr(out.str().find('{')));
  EXPECT_EQ(json["verified"], true);
  EXPECT_EQ(json["files"], nlohmann::json::parse(R"([{"name": "a.dll", "state": "signed"},
                                                     {"name": "lumb.lumb.exe", "state": "signed"}])"));
}

TEST_F(SignatureCommandsTest, VerifyReportsEveryDeparture) {
  Sign();
  Store(u"a.dll", "librarY");
  Store(u"b.dll", "added");
  {
    TDbClass database(Folder(), u"RU_VYR", true);
    ASSERT_EQ(0, DeleteStoredFile(*database.GetDocFile(), u"lumb.lumb.exe"));
  }
  const auto [report, passed] = Verify(PublicKey);
  EXPECT_FALSE(passed);
  EXPECT_EQ(Failure, ExitCode::Finding);
  EXPECT_EQ(report,
            "signature record: database RU_VYR, sequence 1, signed by this key\n"
            "     changed  a.dll\n"
            "  not signed  b.dll\n"
            "     missing  lumb.lumb.exe\n"
            "error: 3 of 3 files of " +
                Db() + " are not as signed");
  EXPECT_EQ(SignedColumn(),
            (std::map<std::string, std::string>{
                {"a.dll", "changed"}, {"b.dll", "no"}, {"vyr.signatures", "record"}}));

  const nlohmann::json json = nlohmann::json::parse(Verify(PublicKey, true).first);
  EXPECT_EQ(Failure, ExitCode::Finding);
  EXPECT_EQ(json["database"], Db());
  EXPECT_EQ(json["record"], (nlohmann::json{{"database", "RU_VYR"}, {"sequence", 1}}));
  EXPECT_TRUE(json["problem"].is_null());
  EXPECT_EQ(json["files"], nlohmann::json::parse(R"([{"name": "a.dll", "state": "changed"},
                                                     {"name": "b.dll", "state": "not signed"},
                                                     {"name": "lumb.lumb.exe", "state": "missing"}])"));
  EXPECT_EQ(json["verified"], false);
}

TEST_F(SignatureCommandsTest, VerifyRefusesARecordThatDoesNotHold) {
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
  const Case cases[] = {
      {"no record", [] {}, PublicKey, "holds no readable signature record", ExitCode::Finding},
      {"another key", [&] { Sign(); }, otherKey, "is not signed by this key", ExitCode::Finding},
      {"damaged", [&] { Store(u"vyr.signatures", "VSIG but nothing more"); }, PublicKey,
       "is damaged", ExitCode::Finding},
      {"not a key", [] {}, "abc", "--public is not an Ed25519 public key", ExitCode::Usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    c.Apply();
    const auto [report, passed] = Verify(c.Key);
    EXPECT_FALSE(passed);
    EXPECT_EQ(Failure, c.Code);
    EXPECT_NE(report.find(c.Error), std::string::npos) << report;
    if (c.Code != ExitCode::Finding) continue;
    const nlohmann::json json = nlohmann::json::parse(Verify(c.Key, true).first);
    EXPECT_TRUE(json["record"].is_null());
    EXPECT_NE(json["problem"].get<std::string>().find(c.Error), std::string::npos);
    EXPECT_EQ(json["files"], nlohmann::json::array());
    EXPECT_EQ(json["verified"], false);
  }
}

TEST_F(SignatureCommandsTest, VerifyNamesTheDatabaseARecordWasMadeFor) {
  // A record signed by the right key for another database, copied here.
  Sign();
  fs::create_directories(Dir.Path() / "Db" / "KZ_VYR");
  WriteInstalledDatabase(platform::FromPath(Dir.Path() / "Db" / "KZ_VYR") + u"/", u"KZ_VYR", 1, {});
  {
    std::ostringstream out;
    SignCommand({(Dir.Path() / "Db" / "KZ_VYR" / "KZ_VYR").string(), KeyFile(), std::nullopt}, out);
  }
  TDbClass other(platform::FromPath(Dir.Path() / "Db" / "KZ_VYR") + u"/", u"KZ_VYR", false);
  platform::MemoryStream record;
  ASSERT_EQ(0, other.ReadFile(record, u"vyr.signatures", 0));
  StoreSignatureRecord(Folder(), u"RU_VYR", record.Data());
  const auto [report, passed] = Verify(PublicKey);
  EXPECT_FALSE(passed);
  EXPECT_NE(report.find("was made for the database KZ_VYR"), std::string::npos) << report;
}

TEST_F(SignatureCommandsTest, SignRefusesAKeyFileItDidNotMake) {
  vyrdbtest::WriteBytes(Dir.Path() / "bad.key", Bytes("vyr publisher secret key 1 AAAA\n"));
  std::ostringstream out;
  EXPECT_THROW(SignCommand({Db(), (Dir.Path() / "bad.key").string(), std::nullopt}, out),
               CommandError);
  EXPECT_EQ(SignedColumn()["a.dll"], "-");
}

// check runs the programs' own steps: each refusal is reported with its reason.
TEST_F(SignatureCommandsTest, CheckReportsWhatThePublisherCheckRefuses) {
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
  EXPECT_NE(report.find("Подпись БД RU_VYR неверна или отсутствует"), std::string::npos);

  Sign();
  Store(u"Lumb.Lumb.exe", "#!/bin/sh\n# changed\n");
  Store(u"b.dll", "added");
  report = check();
  EXPECT_NE(report.find("would refuse Lumb.Lumb.exe: changed since it was signed"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("would refuse b.dll: not signed"), std::string::npos);
  EXPECT_NE(report.find("Lumb.Lumb.exe не найден!!!"), std::string::npos);
  EXPECT_FALSE(fs::exists(Dir.Path() / "home"));
}

}  // namespace
