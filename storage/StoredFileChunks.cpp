/*
 * Reads a stored file by building each chunk's key and looking it up exactly. ReadStoredChunk
 * reports through the document file's status. ReadStoredFileChunks stops at a missing or short
 * chunk and turns a final not-found into 0.
 */
#include "StoredFileChunks.h"

#include <cerrno>
#include <optional>

#include "Docfile.h"
#include "RecordKey.h"

std::int32_t ReadStoredChunk(TDocFile& file, std::u16string_view name, std::int32_t id,
                             std::uint32_t chunk, std::vector<std::uint8_t>& out) {
  const std::optional<RecordKey> key = MakeStoredFileKey(id, name, chunk);
  if (!key) {
    file.ReportError(u"The stored file name is longer than 31 characters.", EINVAL,
                     u"ReadStoredFile: ", false);
    return file.GetStatus();
  }
  RecordKey::Bytes keyBytes = key->Encode();
  std::uint32_t keyLen = kRecordKeySize;
  std::uint32_t outLen = kChunkSize;
  // out is sized for the largest chunk before the read, then cut to the length read.
  out.resize(kChunkSize);
  if (file.GetExact(keyBytes, out, keyLen, outLen) == 0) out.resize(outLen);
  return file.GetStatus();
}

std::int32_t ReadStoredFileChunks(
    TDocFile& file, std::u16string_view name, std::int32_t id,
    const std::function<void(std::span<const std::uint8_t>)>& onChunk) {
  std::vector<std::uint8_t> work;
  for (std::uint32_t chunk = 0;; ++chunk) {
    if (ReadStoredChunk(file, name, id, chunk, work) != 0) break;
    onChunk(work);
    // A 64000-byte file ends on a not-found lookup of chunk 2, which is cleared below.
    if (work.size() < kChunkSize) break;
  }
  // Only not-found becomes 0; other errors stay.
  if (file.GetStatus() == kStatusNotFound) file.SetStatus(0);
  return file.GetStatus();
}
