// vyrdb keygen, sign and verify: the publisher's key pair, the signature
// record stored in a database, and the check of every stored file against it.
#include <algorithm>
#include <iomanip>
#include <limits>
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
                         "above the last number signed");
    }
    if (layout) stored = layout->Sequence;
  }
  if (stored && *stored == std::numeric_limits<std::uint64_t>::max()) {
    throw CommandError("the sequence number of " + Shown(name) + " cannot grow any more");
  }
  const std::uint64_t next = stored ? *stored + 1 : 1;
  if (asked && *asked < next) {
    throw CommandError("--sequence must be at least " + std::to_string(next) +
                       ", above the number signed before");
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

}  // namespace

void KeygenCommand(const KeygenOptions& options, std::ostream& out) {
  const SecretSeed seed = SecretSeed::Generate();
  WriteSecretKeyFile(platform::FromUtf8(options.SecretFile), seed);
  out << ToBase64(seed.Public()) << '\n';
}

void SignCommand(const SignOptions& options, std::ostream& out, std::ostream* notices) {
  const SecretSeed seed = ReadSecretKeyFile(platform::FromUtf8(options.KeyFile));
  const DatabaseName database = ParseDatabaseName(options.Database);
  OpenDatabase(database, false);  // the set opens before it is locked
  DatabaseUpdate update(database, !options.NoWait, notices);
  // Read again under the lock: a writer that held it may have changed the set.
  auto opened = OpenDatabase(database, false);

  SignatureRecord record;
  record.Database = database.Name;
  record.Sequence = NextSequence(*opened, database, options.Sequence);
  for (StoredDigest& file : DigestStoredFiles(*opened)) {
    if (!platform::IsPlainFileName(file.Name)) {
      out << "not signed (never extracted, not a plain file name): " << Printable(file.Name)
          << '\n';
      continue;
    }
    if (!file.Readable) {
      throw CommandError("cannot read the stored file " + Printable(file.Name) + " of " +
                         Shown(database) + ": nothing signed");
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
    throw CommandError("cannot store the signature record in " + Shown(database) + ": " +
                       OneLine(document.GetErrorText()));
  }
  update.Commit(true);
  out << "signed " << record.Files.size() << " stored files of " << Shown(database) << ", sequence "
      << record.Sequence << ", public key " << ToBase64(seed.Public()) << '\n';
}

void VerifyCommand(const VerifyOptions& options, std::ostream& out) {
  const std::optional<PublicKey> key = ParsePublicKey(options.PublicKey);
  if (!key) throw CommandError("--public is not an Ed25519 public key in base64");
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);

  const auto bytes = ReadSignatureRecordBytes(*opened);
  if (!bytes) throw CommandError(Shown(database) + " holds no readable signature record");
  const ReadRecord read = DecodeSignedRecord(*bytes, *key);
  if (read.State == RecordState::Damaged) {
    throw CommandError("the signature record of " + Shown(database) + " is damaged");
  }
  if (read.State == RecordState::NotVerified) {
    throw CommandError("the signature record of " + Shown(database) + " is not signed by this key");
  }
  if (!read.Record.Names(database.Name)) {
    throw CommandError("the signature record of " + Shown(database) +
                       " was made for the database " + Printable(read.Record.Database));
  }
  out << "signature record: database " << Printable(read.Record.Database) << ", sequence "
      << read.Record.Sequence << ", signed by this key\n";

  std::size_t failing = 0;
  std::size_t total = 0;
  const std::vector<StoredDigest> files = DigestStoredFiles(*opened);
  for (const StoredDigest& file : files) {
    const FileSignature verdict = JudgeFile(read.Record, file);
    failing += verdict == FileSignature::Matches ? 0 : 1;
    ++total;
    out << std::setw(12) << Label(verdict) << "  " << Printable(file.Name) << '\n';
  }
  for (const SignedFile& signedFile : read.Record.Files) {
    const bool stored = std::any_of(files.begin(), files.end(), [&](const StoredDigest& file) {
      return file.Name == signedFile.Name;
    });
    if (!stored) {
      out << std::setw(12) << "missing"
          << "  " << Printable(signedFile.Name) << '\n';
      ++failing;
      ++total;
    }
  }
  if (failing > 0) {
    throw CommandError(std::to_string(failing) + " of " + std::to_string(total) + " files of " +
                       Shown(database) + " are not as signed");
  }
}
