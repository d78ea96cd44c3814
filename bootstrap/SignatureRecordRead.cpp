/*
 * Reads the signature record through a decoder bounded to the chunks of the largest record and
 * maps the decoder's state to an outcome.
 */
#include "SignatureRecordRead.h"

#include "Bdbenvl.h"
#include "Dbclass.h"
#include "SignatureRecord.h"
#include "StoredFileDecoding.h"

SignatureRecordBytes ReadSignatureRecord(TDbClass& database) {
  StoredFileDecoding record(database, kSignatureRecordName, false,
                            ChunksOfFile(kLargestSignatureRecord));
  SignatureRecordBytes read;
  // Records still waiting after the bounded read mean the record is too large; it is refused
  // without calling Finish.
  if (record.MoreRecordsFollow()) {
    read.Outcome = RecordRead::TooLarge;
    return read;
  }
  const std::int32_t status = record.Finish(database);
  if (status == kStatusBufferSmall) {
    read.Outcome = RecordRead::TooLarge;  // a record larger than a chunk can be, unread
  } else if (status != 0) {
    read.Outcome = RecordRead::Failed;
  } else if (record.Bytes().Size() > kLargestSignatureRecord) {
    read.Outcome = RecordRead::TooLarge;
  } else if (record.Bytes().Size() > 0) {
    read.Outcome = RecordRead::Read;
    read.Bytes.assign(record.Bytes().Data().begin(), record.Bytes().Data().end());
  }
  return read;
}
