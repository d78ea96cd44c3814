// vyrdb keygen, sign and verify: the publisher's key pair, the signature
// record stored in a database, and the check of every stored file against it.
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <ostream>
#include <stdexcept>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "DatabaseUpdate.h"
#include "Dbclass.h"
#include "Files.h"
#include "SecretKeyFile.h"
#include "SignatureRecordRead.h"
#include "SignatureSequence.h"
#include "StorageWriter.h"
#include "StoredSignatures.h"
#include "Text.h"

namespace {

std::string Shown(const DatabaseName& database) {
  return platform::ToUtf8(DatabasePath(database));
}

// The signature record the database holds, as the signing key sees it.
// Raises CommandError when it does not read.
PreviousRecord PreviousRecordOf(TDbClass& database, const DatabaseName& name,
                                const PublicKey& key) {
  const SignatureRecordBytes stored = ReadSignatureRecord(database);
  PreviousRecord previous;
  switch (stored.Outcome) {
    case RecordRead::Absent:
      return previous;
    case RecordRead::TooLarge:
      previous.What = PreviousRecord::Kind::TooLarge;
      return previous;
    case RecordRead::Failed:
      throw CommandError("cannot read the signature record of " + Shown(name) + ": " +
                         OneLine(database.GetErrorText()) + "; nothing signed");
    case RecordRead::Read:
      break;
  }
  const ReadRecord read = DecodeSignedRecord(stored.Bytes, key);
  switch (read.State) {
    case RecordState::Valid:
      previous.What = PreviousRecord::Kind::Verified;
      previous.Sequence = read.Record.Sequence;
      break;
    case RecordState::NotVerified:
      previous.What = PreviousRecord::Kind::NotVerified;
      break;
    case RecordState::Damaged:
      previous.What = PreviousRecord::Kind::Damaged;
      break;
    case RecordState::FirstLayout:
      previous.What = PreviousRecord::Kind::FirstLayout;
      break;
  }
  return previous;
}

// "0123…": a digest as 64 lower-case hexadecimal digits, in byte order.
std::string Hexadecimal(const Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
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

  const PreviousRecord previous = PreviousRecordOf(*opened, database, seed.Public());
  const ChosenSequence sequence =
      ChooseSequence(previous, options.Sequence, ClockSequence(std::chrono::system_clock::now()));
  SignatureRecord record;
  record.Database = database.Name;
  record.Group = opened->GetDescriptor().Group();
  record.Sequence = sequence.Sequence;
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
  out << "signature record found before: " << Described(previous) << '\n'
      << "sequence " << record.Sequence << ": " << sequence.Source << '\n'
      << "group " << record.Group << ", as the descriptor gives it\n";
  for (const SignedFile& file : record.Files) {
    out << "vouches for " << Printable(file.Name) << ": " << file.Size << " bytes, BLAKE2b-256 "
        << Hexadecimal(file.Hash) << '\n';
  }
  out << "signed " << record.Files.size() << " stored files of " << Shown(database) << ", sequence "
      << record.Sequence << ", public key " << ToBase64(seed.Public()) << '\n';
}

void VerifyCommand(const VerifyOptions& options, std::ostream& out) {
  const std::optional<PublicKey> key = ParsePublicKey(options.PublicKey);
  if (!key) throw CommandError("--public is not an Ed25519 public key in base64");
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);

  const SignatureRecordBytes stored = ReadSignatureRecord(*opened);
  const std::string record = "the signature record of " + Shown(database);
  if (stored.Outcome == RecordRead::TooLarge) {
    throw CommandError(record + " is larger than " + std::to_string(kLargestSignatureRecord) +
                       " bytes");
  }
  if (stored.Outcome != RecordRead::Read) {
    throw CommandError(Shown(database) + " holds no readable signature record");
  }
  const ReadRecord read = DecodeSignedRecord(stored.Bytes, *key);
  switch (read.State) {
    case RecordState::Damaged:
      throw CommandError(record + " is damaged");
    case RecordState::NotVerified:
      throw CommandError(record + " is not signed by this key");
    case RecordState::FirstLayout:
      throw CommandError(record +
                         " has the first layout, which covers neither the group nor the "
                         "installation's order of releases: sign it again");
    case RecordState::Valid:
      break;
  }
  if (!read.Record.Names(database.Name)) {
    throw CommandError(record + " was made for the database " + Printable(read.Record.Database));
  }
  const std::int32_t group = opened->GetDescriptor().Group();
  if (read.Record.Group != group) {
    throw CommandError(record + " was made for group " + std::to_string(read.Record.Group) +
                       ", its descriptor gives group " + std::to_string(group));
  }
  out << "signature record: database " << Printable(read.Record.Database) << ", group "
      << read.Record.Group << ", sequence " << read.Record.Sequence << ", signed by this key\n";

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
