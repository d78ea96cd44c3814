// Signature records that a database's writer, not its publisher, could put
// there, for the tests and benchmarks of the publisher check: a record of the
// first layout, and a record of a great many chunks that decode to far more
// than a record may hold. Header only, for tests that link the storage and
// signing libraries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Docfile.h"
#include "PublisherCrypto.h"
#include "RecordKey.h"
#include "SignatureRecord.h"
#include "StorageWriter.h"

// The bytes of a first-layout record (version 1: no group) for the database,
// listing no file, signed by seed.
inline std::vector<std::uint8_t> FirstLayoutRecord(std::u16string_view database,
                                                   std::uint64_t sequence, const SecretSeed& seed) {
  std::vector<std::uint8_t> bytes = {
      'V', 'S', 'I', 'G', 1, 0, static_cast<std::uint8_t>(database.size())};
  for (const char16_t unit : database) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(sequence >> (8 * i)));
  bytes.insert(bytes.end(), 4, 0);  // no files
  const Signature signature = seed.Sign(bytes);
  bytes.insert(bytes.end(), signature.begin(), signature.end());
  return bytes;
}

// Replaces the signature record of the document file with `chunks` records
// of 32000 zero bytes each (a few dozen bytes apiece as stored): a database of
// a few megabytes whose record decodes to chunks x 32000 bytes. Returns the
// first status that is not 0.
inline std::int32_t StoreRecordOfManyChunks(TDocFile& document, std::uint32_t chunks) {
  if (const std::int32_t status = DeleteStoredFile(document, kSignatureRecordName)) return status;
  const std::vector<std::uint8_t> zeros(kChunkSize, 0);
  std::uint32_t size = kChunkSize;
  std::vector<std::uint8_t> compressed(size);
  if (const std::int32_t status = document.Compress(compressed, size, zeros)) return status;
  compressed.resize(size);
  for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
    const std::int32_t status =
        PutRawRecord(document, *MakeStoredFileKey(0, kSignatureRecordName, chunk), compressed);
    if (status != 0) return status;
  }
  return 0;
}
