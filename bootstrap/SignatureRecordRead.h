// Reading the signature record out of a database with its memory bounded
// before anything is decoded: at most the records a record of the largest
// size needs, each stored in no more bytes than bzip2 makes of a chunk; a
// record of more records than that is refused unread, so a database of any
// size costs a start at most about twice kLargestSignatureRecord here.
// Single-threaded, like the database it reads.
#pragma once

#include <cstdint>
#include <vector>

class TDbClass;

enum class RecordRead {
  Read,      // the record's bytes
  Absent,    // no record stored (or an empty one)
  TooLarge,  // more records, or more bytes, than a record may hold: not decoded
  Failed,    // the read ended in an error (the database's status tells)
};

struct SignatureRecordBytes {
  RecordRead Outcome = RecordRead::Absent;
  std::vector<std::uint8_t> Bytes;  // when Read
};

SignatureRecordBytes ReadSignatureRecord(TDbClass& database);
