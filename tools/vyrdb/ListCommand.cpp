// vyrdb list: the stored files of a database with their size, chunk count and
// whether the signature record lists them with these bytes, as a table or as
// JSON. The signature itself is verify's business: list needs no key.
#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "SignatureRecordRead.h"
#include "StoredSignatures.h"
#include "Text.h"

namespace {

// "yes", "changed" or "no" by the record; "record" for the record itself; "-"
// when the database holds no record that reads.
std::vector<std::string> SignedColumn(TDbClass& database,
                                      const std::vector<StoredFileInfo>& files) {
  const SignatureRecordBytes stored = ReadSignatureRecord(database);
  const std::optional<SignatureRecord> record = stored.Outcome == RecordRead::Read
                                                    ? DecodeRecordLayout(stored.Bytes)
                                                    : std::optional<SignatureRecord>();
  const std::vector<StoredDigest> digests =
      record ? DigestStoredFiles(database) : std::vector<StoredDigest>();
  std::vector<std::string> column;
  for (const StoredFileInfo& file : files) {
    const std::u16string name = platform::ToLowerAscii(file.Name);
    const auto digest = std::find_if(digests.begin(), digests.end(),
                                     [&](const StoredDigest& d) { return d.Name == name; });
    if (name == kSignatureRecordName) {
      column.push_back("record");
    } else if (!record || digest == digests.end()) {
      column.push_back("-");
    } else {
      const FileSignature verdict = JudgeFile(*record, *digest);
      column.push_back(verdict == FileSignature::Matches   ? "yes"
                       : verdict == FileSignature::Changed ? "changed"
                                                           : "no");
    }
  }
  return column;
}

}  // namespace

void ListCommand(const ListOptions& options, std::ostream& out) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);
  std::vector<StoredFileInfo> files;
  TDocFile& document = *opened->GetDocFile();
  if (document.DescribeStoredFiles(files) != 0) {
    throw CommandError("cannot list " + platform::ToUtf8(DatabasePath(database)) + ": " +
                       StorageFailure(document.GetErrorText()));
  }
  const std::vector<std::string> signedColumn = SignedColumn(*opened, files);
  if (options.Json) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
      list.push_back({{"name", platform::ToUtf8(files[i].Name)},
                      {"size", files[i].Size},
                      {"chunks", files[i].Chunks},
                      {"signed", signedColumn[i]}});
    }
    out << list.dump(2) << '\n';
    return;
  }
  out << std::setw(12) << "size" << std::setw(8) << "chunks" << std::setw(9) << "signed"
      << "  name\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << std::setw(12) << files[i].Size << std::setw(8) << files[i].Chunks << std::setw(9)
        << signedColumn[i] << "  " << Printable(files[i].Name) << '\n';
  }
}
