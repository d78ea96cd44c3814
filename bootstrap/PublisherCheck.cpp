/*
 * Builds the publisher check from its setting and judges one database's signature record with it.
 * FromSetting parses the key and fixes the installation's name; ExamineSignature reads the record,
 * decodes it with the key, then checks in turn the database name, the descriptor's group and the
 * sequence number against those accepted before. The first check that fails returns with a verdict
 * and its reason in Why, and Message turns the verdict into the user's text.
 */
#include "PublisherCheck.h"

#include "CaseFold.h"
#include "Dbclass.h"
#include "SignatureRecordRead.h"
#include "SignedSequences.h"
#include "Text.h"

namespace {

template <class Number>
std::u16string Decimal(Number value) {
  return platform::FromUtf8(std::to_string(value));
}

std::u16string InstallationOf(std::u16string_view databaseList) {
  // lexically_normal resolves "." and ".." without touching the disk: "a/./b/../list" becomes
  // "a/list", so every spelling of one list shares its accepted numbers.
  std::u16string path = platform::FromPath(platform::ToPath(databaseList).lexically_normal());
  return platform::kWindowsFileNames ? platform::FoldedText(path) : path;
}

}  // namespace

PublisherCheck PublisherCheck::FromSetting(std::u16string_view value,
                                           std::u16string_view databaseList) {
  PublisherCheck check;
  // Any non-empty value turns the check on, even when parsing fails; Key then stays empty and
  // IsValid is false.
  check.On = !value.empty();
  if (check.On) check.Key = ParsePublicKey(platform::ToUtf8(value));
  check.InstallationName = InstallationOf(databaseList);
  return check;
}

std::u16string InvalidPublisherKeyMessage(std::u16string_view settingsFile) {
  return u"Неверный ключ PublisherKey в " + std::u16string(settingsFile);
}

std::u16string DatabaseSignature::Message(std::u16string_view database) const {
  const std::u16string name(database);
  switch (Verdict) {
    case DatabaseVerdict::Accepted:
      return {};
    case DatabaseVerdict::NotSigned:
      return u"Подпись БД " + name + u" неверна или отсутствует";
    case DatabaseVerdict::FirstLayout:
      return u"Подпись БД " + name + u" прежнего формата: БД нужно подписать заново";
    case DatabaseVerdict::RolledBack:
      return u"Подпись БД " + name + u" устарела: номер " + Decimal(Record.Sequence) +
             u" меньше принятого ранее " + Decimal(Highest);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

DatabaseSignature ExamineSignature(TDbClass& database, std::u16string_view databaseName,
                                   const PublisherCheck& check, const SignedSequences& sequences) {
  const SignatureRecordBytes stored = ReadSignatureRecord(database);
  ReadRecord read;
  // Only a record that was read is decoded; for the others the Damaged case below names the read
  // outcome as the reason.
  if (stored.Outcome == RecordRead::Read)
    read = DecodeSignedRecord(stored.Bytes, check.Publisher());

  DatabaseSignature signature;
  // Set whatever the verdict, so a database that fails to read can be told apart from a bad
  // record.
  signature.ReadFailed = stored.Outcome == RecordRead::Failed;
  switch (read.State) {
    case RecordState::Damaged:
      signature.Why = stored.Outcome == RecordRead::Absent     ? u"no signature record"
                      : stored.Outcome == RecordRead::TooLarge ? u"signature record too large"
                      : stored.Outcome == RecordRead::Failed   ? u"signature record does not read"
                                                               : u"signature record damaged";
      return signature;
    case RecordState::NotVerified:
      signature.Why = u"signature record not signed by the publisher key";
      return signature;
    case RecordState::FirstLayout:
      signature.Verdict = DatabaseVerdict::FirstLayout;
      signature.Why = u"signature record of the first layout, which covers no group: sign it again";
      return signature;
    case RecordState::Valid:
      break;
  }
  // The name is checked before the group, so a record made for another database is reported as
  // such even when its group would also differ.
  if (!read.Record.Names(databaseName)) {
    signature.Why = u"signature record made for the database " + read.Record.Database;
    return signature;
  }
  const std::int32_t group = database.GetDescriptor().Group();
  if (read.Record.Group != group) {
    signature.Why = u"signature record made for group " + Decimal(read.Record.Group) +
                    u", the descriptor gives group " + Decimal(group);
    return signature;
  }
  signature.Record = std::move(read.Record);
  // Highest is 0 when nothing was accepted for this key and installation, so any sequence passes
  // the first time.
  signature.Highest = sequences.Highest(check.Publisher(), check.Installation());
  // Equal numbers pass: with Highest 7, sequences 7 and 8 are accepted and 6 is rolled back.
  if (signature.Record.Sequence < signature.Highest) {
    signature.Verdict = DatabaseVerdict::RolledBack;
    signature.Why = u"signature sequence number below the one accepted before";
  } else {
    signature.Verdict = DatabaseVerdict::Accepted;
  }
  return signature;
}
