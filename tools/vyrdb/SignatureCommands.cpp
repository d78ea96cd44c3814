// vyrdb keygen, sign and verify: the publisher's key pair, the signature
// record stored in a database, and the check of every stored file against it.
// Reading every stored file takes a while in a large database: sign and
// verify show their progress on a terminal.
#include <algorithm>
#include <iomanip>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "DatabaseUpdate.h"
#include "Dbclass.h"
#include "Files.h"
#include "SecretKeyFile.h"
#include "StorageWriter.h"
#include "StoredSignatures.h"
#include "Text.h"

namespace {

std::string Shown(const DatabaseName& database) {
  return platform::ToUtf8(DatabasePath(database));
}

// The sequence number the new record takes: above the one stored.
std::uint64_t NextSequence(TDbClass& database, const DatabaseName& name,
                           std::optional<std::uint64_t> asked) {
  std::optional<std::uint64_t> stored;
  if (const auto bytes = ReadSignatureRecordBytes(database)) {
    const std::optional<SignatureRecord> layout = DecodeRecordLayout(*bytes);
    if (!layout && !asked) {
      throw CommandError("the signature record of " + Shown(name) +
                             " is damaged, so its sequence number is unknown: give --sequence N "
                             "above the last number signed",
                         ExitCode::Usage);
    }
    if (layout) stored = layout->Sequence;
  }
  if (stored && *stored == std::numeric_limits<std::uint64_t>::max()) {
    throw CommandError("the sequence number of " + Shown(name) + " cannot grow any more");
  }
  const std::uint64_t next = stored ? *stored + 1 : 1;
  if (asked && *asked < next) {
    throw CommandError(
        "--sequence must be at least " + std::to_string(next) + ", above the number signed before",
        ExitCode::Usage);
  }
  return asked ? *asked : next;
}

const char* Label(FileSignature verdict) {
  switch (verdict) {
    case FileSignature::Matches:
      return "signed";
    case FileSignature::Changed:
      return "changed";
    case FileSignature::NotSigned:
      return "not signed";
  }
  return "";
}

// What verify found: the record's problem, or each file's state.
struct Verification {
  std::optional<SignatureRecord> Record;  // when it verified
  std::string Problem;                    // why the record does not hold; empty when it does
  std::vector<std::pair<std::string, std::string>> Files;  // name, state
  std::size_t Failing = 0;
};

Verification Verify(TDbClass& database, const DatabaseName& name, const PublicKey& key,
                    const ProgressDisplay& progress) {
  Verification found;
  const auto bytes = ReadSignatureRecordBytes(database);
  const ReadRecord read = bytes ? DecodeSignedRecord(*bytes, key) : ReadRecord{};
  const std::string record = "the signature record of " + Shown(name);
  if (!bytes) {
    found.Problem = Shown(name) + " holds no readable signature record";
  } else if (read.State == RecordState::Damaged) {
    found.Problem = record + " is damaged";
  } else if (read.State == RecordState::NotVerified) {
    found.Problem = record + " is not signed by this key";
  } else if (!read.Record.Names(name.Name)) {
    found.Problem = record + " was made for the database " + Printable(read.Record.Database);
  }
  if (!found.Problem.empty()) return found;
  found.Record = read.Record;
  ProgressBar bar(progress, "verify", StoredNameCount(database));
  const std::vector<StoredDigest> files = DigestStoredFiles(database, &bar);
  bar.Finish();
  for (const StoredDigest& file : files) {
    const FileSignature verdict = JudgeFile(read.Record, file);
    found.Failing += verdict == FileSignature::Matches ? 0 : 1;
    found.Files.emplace_back(Printable(file.Name), Label(verdict));
  }
  for (const SignedFile& signedFile : read.Record.Files) {
    const bool stored = std::any_of(files.begin(), files.end(), [&](const StoredDigest& file) {
      return file.Name == signedFile.Name;
    });
    if (!stored) {
      found.Files.emplace_back(Printable(signedFile.Name), "missing");
      ++found.Failing;
    }
  }
  return found;
}

void PrintVerification(const Verification& found, const DatabaseName& database, bool json,
                       std::ostream& out) {
  if (json) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& [name, state] : found.Files)
      files.push_back({{"name", name}, {"state", state}});
    nlohmann::json record;
    if (found.Record) {
      record = {{"database", Printable(found.Record->Database)},
                {"sequence", found.Record->Sequence}};
    }
    const nlohmann::json report = {
        {"database", Shown(database)},
        {"record", record},
        {"problem", found.Problem.empty() ? nlohmann::json() : nlohmann::json(found.Problem)},
        {"files", files},
        {"verified", found.Problem.empty() && found.Failing == 0},
    };
    out << report.dump(2) << '\n';
    return;
  }
  if (!found.Record) return;
  out << "signature record: database " << Printable(found.Record->Database) << ", sequence "
      << found.Record->Sequence << ", signed by this key\n";
  for (const auto& [name, state] : found.Files)
    out << std::setw(12) << state << "  " << name << '\n';
}

}  // namespace

void KeygenCommand(const KeygenOptions& options, std::ostream& out) {
  const SecretSeed seed = SecretSeed::Generate();
  WriteSecretKeyFile(platform::FromUtf8(options.SecretFile), seed);
  out << ToBase64(seed.Public()) << '\n';
}

void SignCommand(const SignOptions& options, std::ostream& out, std::ostream* notices,
                 const ProgressDisplay& progress) {
  const SecretSeed seed = ReadSecretKeyFile(platform::FromUtf8(options.KeyFile));
  const DatabaseName database = ParseDatabaseName(options.Database);
  OpenDatabase(database, false);  // the set opens before it is locked
  DatabaseUpdate update(database, !options.NoWait, notices);
  // Read again under the lock: a writer that held it may have changed the set.
  auto opened = OpenDatabase(database, false);

  SignatureRecord record;
  record.Database = database.Name;
  record.Sequence = NextSequence(*opened, database, options.Sequence);
  ProgressBar bar(progress, "sign", StoredNameCount(*opened));
  std::vector<StoredDigest> files = DigestStoredFiles(*opened, &bar);
  bar.Finish();
  for (StoredDigest& file : files) {
    if (!platform::IsPlainFileName(file.Name)) {
      out << "not signed (never extracted, not a plain file name): " << Printable(file.Name)
          << '\n';
      continue;
    }
    if (!file.Readable) {
      throw CannotDo("cannot read the stored file " + Printable(file.Name) + " of " +
                         Shown(database) + ": " + file.WhyNot + "; nothing signed",
                     file.WhyNot);
    }
    record.Files.push_back({std::move(file.Name), file.Size, file.Hash});
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = EncodeSignedRecord(record, seed);
  } catch (const std::invalid_argument& error) {
    throw CommandError(std::string("cannot sign ") + Shown(database) + ": " + error.what());
  }
  opened.reset();
  TDocFile& document = update.CopyDocumentFile();
  if (StoreFile(document, kSignatureRecordName, bytes) != 0) {
    const std::string reason = StorageFailure(document.GetErrorText());
    throw CannotDo("cannot store the signature record in " + Shown(database) + ": " + reason,
                   reason);
  }
  update.Commit(true);
  out << "signed " << record.Files.size() << " stored files of " << Shown(database) << ", sequence "
      << record.Sequence << ", public key " << ToBase64(seed.Public()) << '\n';
}

void VerifyCommand(const VerifyOptions& options, std::ostream& out,
                   const ProgressDisplay& progress) {
  const std::optional<PublicKey> key = ParsePublicKey(options.PublicKey);
  if (!key) {
    throw CommandError("--public is not an Ed25519 public key in base64", ExitCode::Usage);
  }
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);
  const Verification found = Verify(*opened, database, *key, progress);
  PrintVerification(found, database, options.Json, out);
  if (!found.Problem.empty()) {
    throw CommandError(found.Problem, ExitCode::Finding);
  }
  if (found.Failing > 0) {
    throw CommandError(std::to_string(found.Failing) + " of " + std::to_string(found.Files.size()) +
                           " files of " + Shown(database) + " are not as signed",
                       ExitCode::Finding);
  }
}
