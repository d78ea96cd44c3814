#include "PublisherCheck.h"

#include "Dbclass.h"
#include "MemoryStream.h"
#include "SignedSequences.h"
#include "Text.h"

PublisherCheck PublisherCheck::FromSetting(std::u16string_view value) {
  PublisherCheck check;
  check.On = !value.empty();
  if (check.On) check.Key = ParsePublicKey(platform::ToUtf8(value));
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
    case DatabaseVerdict::RolledBack:
      return u"Подпись БД " + name + u" устарела: номер " +
             platform::FromUtf8(std::to_string(Record.Sequence)) + u" меньше принятого ранее " +
             platform::FromUtf8(std::to_string(Highest));
  }
  return {};
}

DatabaseSignature ExamineSignature(TDbClass& database, std::u16string_view databaseName,
                                   const PublisherCheck& check, const SignedSequences& sequences,
                                   platform::MemoryStream& buffer) {
  buffer.Clear();
  const std::int32_t status = database.ReadFile(buffer, kSignatureRecordName, 0);
  const std::size_t recordSize = buffer.Size();
  ReadRecord read;
  if (status == 0) read = DecodeSignedRecord(buffer.Data(), check.Publisher());
  buffer.Clear();

  DatabaseSignature signature;
  signature.ReadFailed = status != 0;
  switch (read.State) {
    case RecordState::Damaged:
      signature.Why =
          status == 0 && recordSize == 0 ? u"no signature record" : u"signature record damaged";
      return signature;
    case RecordState::NotVerified:
      signature.Why = u"signature record not signed by the publisher key";
      return signature;
    case RecordState::Valid:
      break;
  }
  if (!read.Record.Names(databaseName)) {
    signature.Why = u"signature record made for the database " + read.Record.Database;
    return signature;
  }
  signature.Record = std::move(read.Record);
  signature.Highest = sequences.Highest(check.Publisher(), databaseName);
  if (signature.Record.Sequence < signature.Highest) {
    signature.Verdict = DatabaseVerdict::RolledBack;
    signature.Why = u"signature sequence number below the one accepted before";
  } else {
    signature.Verdict = DatabaseVerdict::Accepted;
  }
  return signature;
}
