/*
 * Builds a benchmark installation in a temporary folder: a stored database of one program and
 * libraries, listed in the database list and signed with a freshly generated publisher key. The
 * public half of that key is kept in a file in the root. Two loader contexts point at the
 * installation, and one of them reads that key to turn the publisher check on. BenchHost passes
 * each file write on to BootstrapHost, records the written file's name, and counts program starts
 * instead of starting anything.
 */
#include "BenchInstallation.h"

#include <cstdio>
#include <fstream>

#include "MemoryStream.h"
#include "PublisherCrypto.h"
#include "SignatureRecord.h"
#include "StoredPrograms.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// The public key of the installation's publisher, in its root folder.
constexpr const char* kPublicKeyFile = "publisher.pub";

std::u16string Folder(const fs::path& path) {
  return platform::FromPath(path) + u"/";
}

}  // namespace

void BenchHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  std::fprintf(stderr, "%s: %s\n", platform::ToUtf8(title).c_str(), platform::ToUtf8(text).c_str());
}

void BenchHost::SaveFile(std::u16string_view path, const platform::MemoryStream& content) {
  // Only the last path component is recorded; the folder is dropped.
  Written.push_back(platform::ToPath(path).filename().string());
  BootstrapHost::SaveFile(path, content);
}

void BenchHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                   std::u16string_view key, std::u16string_view value) {
  Written.push_back(platform::ToPath(iniPath).filename().string());
  BootstrapHost::WriteProfileString(iniPath, section, key, value);
}

void BenchHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  Written.push_back(platform::ToPath(path).filename().string());
  BootstrapHost::WriteDatabaseList(path, list);
}

LoaderContext ContextIn(const fs::path& root) {
  const fs::path program = root / "program";
  return {Folder(program), platform::FromPath(program / "Vyr7.db.ini"), Folder(root / "home"),
          Folder(root / "temp")};
}

LoaderContext SignedContextIn(const fs::path& root) {
  LoaderContext context = ContextIn(root);
  std::ifstream key(root / kPublicKeyFile);
  std::string text;
  // Reads a single line: SignDatabase writes the key followed by a newline, which getline leaves
  // out.
  std::getline(key, text);
  context.PublisherKey = platform::FromUtf8(text);
  return context;
}

void SignDatabase(const fs::path& root, std::span<const FileToStore> files) {
  const SecretSeed publisher = SecretSeed::Generate();
  StoreSignatureRecord(ContextIn(root).ExeDir + u"Db/RU_VYR/", u"RU_VYR",
                       EncodeSignedRecord(SignatureRecordOf(u"RU_VYR", 1, files), publisher));
  std::ofstream(root / kPublicKeyFile) << ToBase64(publisher.Public()) << '\n';
}

void EmptyHome(const LoaderContext& context) {
  // Removing the home folder makes the next run cold.
  fs::remove_all(platform::ToPath(context.HomeDir));
}

bool RunOnce(const LoaderContext& context, BenchHost& host) {
  // Starts counts across runs, so each call needs a fresh host; success needs RunLoader to return
  // true and exactly one start.
  return RunLoader(context, LoaderChoice{}, host) && host.Starts == 1;
}

Installation::Installation() : Context(ContextIn(Root.Path())) {
  const std::vector<FileToStore> files = LoaderAndLibraries(kProgramSize, kLibraryCount, kMegabyte);
  TotalSize = TotalBytes(files);
  WriteInstalledDatabase(Context.ExeDir + u"Db/RU_VYR/", u"RU_VYR", 1, files);
  AddDatabaseToList(Context.DbIniPath, u"RU_VYR");
  // SignDatabase must run before SignedContextIn, which reads the key file it writes.
  SignDatabase(Root.Path(), files);
  SignedContext = SignedContextIn(Root.Path());
}

const Installation& TheInstallation() {
  // Constructed on the first call, so every benchmark shares one installation written once per
  // process.
  static const Installation installation;
  return installation;
}
