// vyrdb keygen, sign and verify: the publisher's key pair, the signature
// record stored in a database, and the check of every stored file against it.
// Reading every stored file takes a while in a large database: sign and
// verify show their progress on a terminal.
#include <algorithm>
#include <chrono>
#include <iomanip>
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
#include "SignatureRecordRead.h"
#include "SignatureSequence.h"
#include "StorageWriter.h"
#include "StoredSignatures.h"
#include "Text.h"

namespace {

// The database's path as UTF-8, for messages.
std::string Shown(const DatabaseName& database) {
  return platform::ToUtf8(DatabasePath(database));
}

// The signature record the database holds, as the signing key sees it.
// Raises CommandError when it does not read.
PreviousRecord PreviousRecordOf(TDbClass& database, const DatabaseName& name,
                                const PublicKey& key) {
  // Absent and too-large records are not errors here, since signing replaces them. Only a failed
  // read stops signing, before anything is written.
  const SignatureRecordBytes stored = ReadSignatureRecord(database);
  PreviousRecord previous;
  switch (stored.Outcome) {
    case RecordRead::Absent:
      return previous;
    case RecordRead::TooLarge:
      previous.What = PreviousRecord::Kind::TooLarge;
      return previous;
    case RecordRead::Failed: {
      const std::string reason = StorageFailure(database.GetErrorText());
      throw CannotDo(
          "cannot read the signature record of " + Shown(name) + ": " + reason + "; nothing signed",
          reason);
    }
    case RecordRead::Read:
      break;
  }
  // Decoded against the signing key, so only a record this key signed gives a Verified kind with a
  // sequence to follow. Damaged, foreign and first-layout records carry no number.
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
  // High nibble first: a byte 0xA7 gives "a7", and 32 bytes give 64 digits.
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// The state words shared by the text table and the JSON "state" field.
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
  // The count of changed, not-signed and missing files. It is 0 only when every file matches.
  std::size_t Failing = 0;
};

// Why the record the database holds does not vouch for it under key; empty
// when it does.
std::string RecordProblem(TDbClass& database, const DatabaseName& name,
                          const SignatureRecordBytes& stored, const ReadRecord& read) {
  // The checks run in order (size, presence, signature state, database name, group), and the first
  // one that fails is the only problem reported.
  const std::string record = "the signature record of " + Shown(name);
  if (stored.Outcome == RecordRead::TooLarge) {
    return record + " is larger than " + std::to_string(kLargestSignatureRecord) + " bytes";
  }
  // An absent record and a failed read share this message.
  if (stored.Outcome != RecordRead::Read)
    return Shown(name) + " holds no readable signature record";
  switch (read.State) {
    case RecordState::Damaged:
      return record + " is damaged";
    case RecordState::NotVerified:
      return record + " is not signed by this key";
    case RecordState::FirstLayout:
      return record +
             " has the first layout, which covers neither the group nor the installation's order "
             "of releases: sign it again";
    case RecordState::Valid:
      break;
  }
  // A record can verify under the key yet name another database, as one copied from another
  // database's folder does.
  if (!read.Record.Names(name.Name)) {
    return record + " was made for the database " + Printable(read.Record.Database);
  }
  // The group is compared with the descriptor as it is now, so a database whose group changed
  // after signing fails here.
  const std::int32_t group = database.GetDescriptor().Group();
  if (read.Record.Group != group) {
    return record + " was made for group " + std::to_string(read.Record.Group) +
           ", its descriptor gives group " + std::to_string(group);
  }
  return "";
}

Verification Verify(TDbClass& database, const DatabaseName& name, const PublicKey& key,
                    const ProgressDisplay& progress) {
  Verification found;
  const SignatureRecordBytes stored = ReadSignatureRecord(database);
  // When nothing was read, a default ReadRecord is left unread, because RecordProblem returns on
  // the outcome before it looks at the state.
  const ReadRecord read =
      stored.Outcome == RecordRead::Read ? DecodeSignedRecord(stored.Bytes, key) : ReadRecord{};
  found.Problem = RecordProblem(database, name, stored, read);
  // When the record has a problem, no file is digested, so Files stays empty and the JSON shows an
  // empty list.
  if (!found.Problem.empty()) return found;
  found.Record = read.Record;
  ProgressBar bar(progress, "verify", StoredNameCount(database));
  const std::vector<StoredDigest> files = DigestStoredFiles(database, &bar);
  bar.Finish();
  for (const StoredDigest& file : files) {
    // A stored file the record does not list is judged "not signed"; one whose digest differs is
    // judged "changed".
    const FileSignature verdict = JudgeFile(read.Record, file);
    found.Failing += verdict == FileSignature::Matches ? 0 : 1;
    found.Files.emplace_back(Printable(file.Name), Label(verdict));
  }
  // A second pass finds signed files that are no longer stored. Each is "missing" and counts as
  // failing.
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

// JSON always prints the whole report, with null record and problem where they do not apply. Text
// prints nothing when the record did not verify, leaving the message to the error that
// VerifyCommand throws.
void PrintVerification(const Verification& found, const DatabaseName& database, bool json,
                       std::ostream& out) {
  if (json) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& [name, state] : found.Files) {
      files.push_back({{"name", name}, {"state", state}});
    }
    nlohmann::json record;
    if (found.Record) {
      record = {{"database", Printable(found.Record->Database)},
                {"group", found.Record->Group},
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
  out << "signature record: database " << Printable(found.Record->Database) << ", group "
      << found.Record->Group << ", sequence " << found.Record->Sequence << ", signed by this key\n";
  for (const auto& [name, state] : found.Files) {
    // A width of 12 right-aligns each state, so "signed" gets six leading blanks and lines up with
    // "not signed".
    out << std::setw(12) << state << "  " << name << '\n';
  }
}

}  // namespace

// The key file is written before anything is printed, so a refused write prints no public key.
void KeygenCommand(const KeygenOptions& options, std::ostream& out) {
  const SecretSeed seed = SecretSeed::Generate();
  // Throws when the file exists, which leaves an existing key untouched.
  WriteSecretKeyFile(platform::FromUtf8(options.SecretFile), seed);
  out << ToBase64(seed.Public()) << '\n';
}

void SignCommand(const SignOptions& options, std::ostream& out, std::ostream* notices,
                 const ProgressDisplay& progress) {
  // Read first, so a key file that is not private, or not a key file, stops signing before the
  // database is opened.
  const SecretSeed seed = ReadSecretKeyFile(platform::FromUtf8(options.KeyFile));
  const DatabaseName database = ParseDatabaseName(options.Database);
  OpenDatabase(database, false);  // the set opens before it is locked
  // Takes the update lock, waiting for another writer unless --no-wait was given. Notices about
  // the wait go to notices.
  DatabaseUpdate update(database, !options.NoWait, notices);
  // Read again under the lock: a writer that held it may have changed the set.
  auto opened = OpenDatabase(database, false);

  // The previous record is judged only against this key's public half, so a record planted under
  // another key cannot steer the sequence.
  const PreviousRecord previous = PreviousRecordOf(*opened, database, seed.Public());
  // ChooseSequence gets the previous record, the --sequence value and the clock, and throws when
  // the number cannot grow.
  const ChosenSequence sequence =
      ChooseSequence(previous, options.Sequence, ClockSequence(std::chrono::system_clock::now()));
  SignatureRecord record;
  record.Database = database.Name;
  record.Group = opened->GetDescriptor().Group();
  record.Sequence = sequence.Sequence;
  ProgressBar bar(progress, "sign", StoredNameCount(*opened));
  std::vector<StoredDigest> files = DigestStoredFiles(*opened, &bar);
  bar.Finish();
  for (StoredDigest& file : files) {
    // A name that is not a plain file name is left out of the record, with a notice, and signing
    // goes on.
    if (!platform::IsPlainFileName(file.Name)) {
      out << "not signed (never extracted, not a plain file name): " << Printable(file.Name)
          << '\n';
      continue;
    }
    // One unreadable stored file stops the whole signing before anything is stored.
    if (!file.Readable) {
      throw CannotDo("cannot read the stored file " + Printable(file.Name) + " of " +
                         Shown(database) + ": " + file.WhyNot + "; nothing signed",
                     file.WhyNot);
    }
    record.Files.push_back({std::move(file.Name), file.Size, file.Hash});
  }
  std::vector<std::uint8_t> bytes;
  try {
    // Encoding rejects some records with invalid_argument; that becomes a CommandError naming the
    // database.
    bytes = EncodeSignedRecord(record, seed);
  } catch (const std::invalid_argument& error) {
    throw CommandError(std::string("cannot sign ") + Shown(database) + ": " + error.what());
  }
  // The read handle is dropped before the update's copy of the document file is written.
  opened.reset();
  TDocFile& document = update.CopyDocumentFile();
  // A non-zero result means the record was not stored. The throw leaves before Commit, so nothing
  // is committed.
  if (StoreFile(document, kSignatureRecordName, bytes) != 0) {
    const std::string reason = StorageFailure(document.GetErrorText());
    throw CannotDo("cannot store the signature record in " + Shown(database) + ": " + reason,
                   reason);
  }
  update.Commit(true);
  // The report names the previous record, the sequence with where it came from, and the group,
  // then one line for each vouched file.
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

void VerifyCommand(const VerifyOptions& options, std::ostream& out,
                   const ProgressDisplay& progress) {
  // The key is parsed before the database is opened, so a malformed --public is a usage error that
  // touches no file.
  const std::optional<PublicKey> key = ParsePublicKey(options.PublicKey);
  if (!key) {
    throw CommandError("--public is not an Ed25519 public key in base64", ExitCode::Usage);
  }
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);
  const Verification found = Verify(*opened, database, *key, progress);
  // Printed before the throws below, so the report, including the JSON, still appears when
  // verification fails.
  PrintVerification(found, database, options.Json, out);
  if (!found.Problem.empty()) {
    throw CommandError(found.Problem, ExitCode::Finding);
  }
  if (found.Failing > 0) {
    // For example, "3 of 3 files" when one file changed, one was added and one was deleted.
    throw CommandError(std::to_string(found.Failing) + " of " + std::to_string(found.Files.size()) +
                           " files of " + Shown(database) + " are not as signed",
                       ExitCode::Finding);
  }
}
