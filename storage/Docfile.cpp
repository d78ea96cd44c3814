/*
 * Reads a document database through one cursor key: each lookup encodes Key, asks the handle for
 * that key or the next one, and decodes the found key back into Key, so each step starts where the
 * last one ended. Stored files sit under keys of owner id, name and chunk number and are read as
 * chunk 0, 1, … until a read fails or a chunk is shorter than kChunkSize. ReadStoredFile either
 * walks the chunks into the stream, or gathers the compressed records while a ParallelChunkDecoder
 * decodes them, and TakeStoredDecoding then sets the status. A not-found read at the end counts as
 * success.
 */
#include "Docfile.h"

#include <cerrno>

#include "Addf.h"
#include "MemoryStream.h"

TDocFile::TDocFile(std::optional<std::u16string> fileName, std::uint32_t openFlags)
    : TBdbClass(std::move(fileName), openFlags) {
  // After a failed open, Key and Descriptor stay null, so later reads are refused and
  // CopyDescriptor yields an all-zero record.
  if (GetStatus() != 0) return;
  Key = std::make_unique<RecordKey>();
  ReadDescriptor();
}

TDocFile::~TDocFile() {
  Key.reset();
  if (Descriptor) ClearDescriptorRecord(*Descriptor);
  Descriptor.reset();
}

// keyLen goes in as the buffer size and comes back as the length of the found key; on failure Key
// is left unchanged, so a caller can adjust it and retry.
std::int32_t TDocFile::ReadAtKey(bool next, std::span<std::uint8_t> out, std::uint32_t& outLen) {
  RecordKey::Bytes keyBytes = Key->Encode();
  std::uint32_t keyLen = kRecordKeySize;
  const std::int32_t status =
      next ? GetNextAfter(keyBytes, out, keyLen, outLen) : GetExact(keyBytes, out, keyLen, outLen);
  if (status != 0) return status;
  // A shorter found key leaves the rest of the buffer zero, not stale.
  std::fill(keyBytes.begin() + keyLen, keyBytes.end(), std::uint8_t{0});
  *Key = RecordKey::Decode(keyBytes);
  return status;
}

std::int32_t TDocFile::ReadDescriptor() {
  Descriptor = std::make_unique<DescriptorRecord>();
  ClearDescriptorRecord(*Descriptor);
  if (!Key) return RefuseNotOpen(u"ReadDescriptor: ");
  *Key = MakeDescriptorKey(1);
  std::uint32_t outLen = kDescriptorRecordSize;
  if (ReadAtKey(false, Descriptor->Bytes, outLen) == kStatusNotFound) {
    Key->Chunk = 0;
    if (ReadAtKey(false, Descriptor->Bytes, outLen) == kStatusNotFound) {
      // With neither record present, the status is reset to 0 and the descriptor stays all zero,
      // but the not-found error text is kept.
      SetStatus(0);
      return 0;
    }
  }
  // Any other failure, such as a record that decompresses past the buffer (BZ_OUTBUFF_FULL in the
  // tests), stays as the status and so becomes the constructor's result.
  if (GetStatus() != 0) return GetStatus();
  std::fill_n(Descriptor->Bytes.begin() + kDescriptorHiddenOffset, kDescriptorHiddenWidth,
              std::uint8_t{0});
  return 0;
}

// Clearing first means a handle without a Descriptor still writes zeros over every byte of target.
void TDocFile::CopyDescriptor(DescriptorRecord& target) const {
  ClearDescriptorRecord(target);
  if (Descriptor) CopyDescriptorRecord(*Descriptor, target);
}

std::int32_t TDocFile::ListStoredFiles(std::vector<std::u16string>& names) {
  if (!Key) return RefuseNotOpen(u"ListStoredFiles: ");
  *Key = RecordKey{};
  Key->Id = FileId;
  Key->SetTag(kStoredFileTag);
  // Each step decompresses one record of the next name; the data is not used.
  std::vector<std::uint8_t> work(kChunkSize);
  for (;;) {
    std::uint32_t outLen = kChunkSize;
    if (ReadAtKey(true, work, outLen) != 0) break;
    if (Key->Id != FileId || Key->TagText() != kStoredFileTag) break;
    names.emplace_back(Key->NameText());
    // Example: a 70000-byte file has chunks 0 to 2; after chunk 0 is listed, the next read passes
    // chunks 1 and 2 and lands on the next name.
    Key->Chunk = 0xFFFFFFFF;  // sorts after every chunk of this name
  }
  // Running off the end is the normal finish; any other failure is returned, and the names
  // gathered before it are kept.
  if (GetStatus() == kStatusNotFound) SetStatus(0);
  return GetStatus();
}

bool TDocFile::StartStoredFile(std::u16string_view name, std::int32_t id) {
  if (!Key) {
    RefuseNotOpen(u"ReadStoredFile: ");
    return false;
  }
  // Names over 31 units get no key and are refused with EINVAL; the refusal texts carry
  // "ReadStoredFile: " whichever public method called.
  const std::optional<RecordKey> firstKey = MakeStoredFileKey(id, name, 0);
  if (!firstKey) {
    ReportError(u"The stored file name is longer than 31 characters.", EINVAL, u"ReadStoredFile: ",
                false);
    return false;
  }
  *Key = *firstKey;
  return true;
}

// Example: 64001 bytes come back as 32000, 32000 and 1 byte, so onChunk is called three times;
// 64000 bytes give two full chunks, then the not-found read of chunk 2 is reset to status 0. An
// empty file still gives one zero-byte call.
std::int32_t TDocFile::WalkStoredFile(
    std::u16string_view name, std::int32_t id,
    const std::function<void(std::span<const std::uint8_t>)>& onChunk) {
  if (!StartStoredFile(name, id)) return GetStatus();
  std::vector<std::uint8_t> work(kChunkSize);
  std::uint32_t outLen = 0;
  do {
    outLen = kChunkSize;
    if (ReadAtKey(false, work, outLen) != 0) break;
    onChunk(std::span<const std::uint8_t>(work).first(outLen));
    // Key advances only after the chunk is handed on, so after a failed read Key names the chunk
    // that failed.
    ++Key->Chunk;
  } while (outLen == kChunkSize);
  if (GetStatus() == kStatusNotFound) SetStatus(0);
  return GetStatus();
}

std::int32_t TDocFile::ReadStoredFile(platform::MemoryStream& stream, std::u16string_view name,
                                      std::int32_t id, ChunkDecoding decoding) {
  stream.SetPosition(0);
  if (decoding == ChunkDecoding::Sequential) {
    // The Restore guard switches reference decoding off on every way out, including an exception
    // from the stream.
    SetReferenceDecoding(true);
    struct Restore {
      TDocFile& File;
      ~Restore() { File.SetReferenceDecoding(false); }
    } restore{*this};
    return WalkStoredFile(name, id, [&stream](std::span<const std::uint8_t> chunk) {
      stream.Write(chunk.data(), chunk.size());
    });
  }
  StoredRecords records;
  ParallelChunkDecoder decoder(stream);
  // The status returned here is not used: TakeStoredDecoding sets the final status from the saved
  // outcomes and the decoding result.
  ReadStoredRecords(name, id, records, std::nullopt, &decoder);
  return TakeStoredDecoding(records, decoder.Finish());
}

std::int32_t TDocFile::ReadStoredRecords(std::u16string_view name, std::int32_t id,
                                         StoredRecords& records,
                                         std::optional<std::size_t> mostChunks,
                                         ParallelChunkDecoder* decodeAsRead) {
  records.Chunks.clear();
  records.MoreFollow = false;
  // Before is saved ahead of any read, so a failed or early-ended decoding can return the handle
  // to this state.
  records.Before = SaveOutcome();
  ReadAheadInOrder();
  if (StartStoredFile(name, id)) {
    for (;;) {
      std::vector<std::uint8_t> record;
      // The read after the most records only looks whether one more is there.
      const bool looksBeyond = mostChunks && records.Chunks.size() == *mostChunks;
      // Example: with mostChunks 2, chunks 0 and 1 are kept and the third read only probes. A
      // record found there, even one over the bound, sets MoreFollow and restores the outcome
      // saved before the probe.
      const Outcome beforeLook = looksBeyond ? SaveOutcome() : Outcome{};
      const std::int32_t status = GetExactStored(
          Key->Encode(), record, mostChunks ? std::optional(kLargestStoredChunk) : std::nullopt);
      if (looksBeyond && (status == 0 || status == kStatusBufferSmall)) {
        records.MoreFollow = true;
        RestoreOutcome(beforeLook);
        break;
      }
      // The not-found after the last chunk and any real failure both end the list; the failing
      // record is not kept.
      if (status != 0) break;
      records.Chunks.push_back(std::move(record));
      // The record's bytes stay where they are as the list grows.
      if (decodeAsRead) decodeAsRead->Add(records.Chunks.back());
      ++Key->Chunk;
    }
  }
  records.AtEnd = SaveOutcome();
  if (GetStatus() == kStatusNotFound) SetStatus(0);
  return GetStatus();
}

StoredDecoding DecodeRecords(const StoredRecords& records, platform::MemoryStream& stream,
                             const DecodedBytes& onDecoded) {
  ParallelChunkDecoder decoder(stream, onDecoded);
  for (const std::vector<std::uint8_t>& record : records.Chunks) decoder.Add(record);
  return decoder.Finish();
}

std::int32_t TDocFile::DecodeStoredRecords(const StoredRecords& records,
                                           platform::MemoryStream& stream) {
  return TakeStoredDecoding(records, DecodeRecords(records, stream));
}

std::int32_t TDocFile::TakeStoredDecoding(const StoredRecords& records,
                                          const StoredDecoding& decoding) {
  // For a record that did not decode, the handle returns to its state before reading and reports
  // the bzip2 status with the "Dc: " prefix.
  if (decoding.Failure != 0) {
    RestoreOutcome(records.Before);
    ReportError(u"", decoding.Failure, u"Dc: ", true);
  } else if (decoding.ShortChunk) {
    RestoreOutcome(records.Before);
    SetStatus(0);
  } else {
    // Every record decoded to a full chunk, so the read that ended ReadStoredRecords decides: its
    // not-found counts as success, and any other status stays.
    RestoreOutcome(records.AtEnd);
    if (GetStatus() == kStatusNotFound) SetStatus(0);
  }
  return GetStatus();
}

// Each name is walked in full, decompressing every chunk only to count it. The first failed walk
// returns its status, with files holding the entries before it.
std::int32_t TDocFile::DescribeStoredFiles(std::vector<StoredFileInfo>& files) {
  std::vector<std::u16string> names;
  if (ListStoredFiles(names) != 0) return GetStatus();
  for (std::u16string& name : names) {
    StoredFileInfo info{std::move(name), 0, 0};
    const std::int32_t status =
        WalkStoredFile(info.Name, FileId, [&info](std::span<const std::uint8_t> chunk) {
          info.Size += chunk.size();
          ++info.Chunks;
        });
    if (status != 0) return status;
    files.push_back(std::move(info));
  }
  return 0;
}
