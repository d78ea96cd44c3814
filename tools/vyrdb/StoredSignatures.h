// What the signature commands of the admin tool read from a database besides
// its signature record (SignatureRecordRead.h): the size and BLAKE2b-256 of
// each stored file's decoded bytes under the name the record lists it by.
// Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PublisherCrypto.h"
#include "SignatureRecord.h"

class ProgressBar;
class TDbClass;

struct StoredDigest {
  std::u16string Name;  // stored name, lower case
  bool Readable = false;
  std::string WhyNot;  // when not readable: "<file>: <reason>"
  std::uint64_t Size = 0;
  Digest Hash{};
};

// Every stored file but the signature record, each name once, in the order
// the record lists them, read and hashed; the bar, when given, is told of
// each file as it is read (its total: the count of stored names).
std::vector<StoredDigest> DigestStoredFiles(TDbClass& database, ProgressBar* bar = nullptr);
// The count of names DigestStoredFiles looks at: the progress bar's total.
std::size_t StoredNameCount(TDbClass& database);

enum class FileSignature { Matches, Changed, NotSigned };
FileSignature JudgeFile(const SignatureRecord& record, const StoredDigest& file);
