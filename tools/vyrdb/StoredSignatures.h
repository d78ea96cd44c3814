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

class TDbClass;

struct StoredDigest {
  std::u16string Name;  // stored name, lower case
  bool Readable = false;
  std::uint64_t Size = 0;
  Digest Hash{};
};

// Every stored file but the signature record, each name once, in the order
// the record lists them, read and hashed.
std::vector<StoredDigest> DigestStoredFiles(TDbClass& database);

enum class FileSignature { Matches, Changed, NotSigned };
FileSignature JudgeFile(const SignatureRecord& record, const StoredDigest& file);
