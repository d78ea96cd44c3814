/*
 * Reads a stored file's records, then hashes them and sums their sizes. It decodes them through a
 * ParallelChunkDecoder, which is created either before the read, so the read is handed a live
 * decoder, or later, when StartAhead or Finish asks. Finish waits for the decoding, drops the
 * decoder and the records, and passes the status on to the database.
 */
#include "StoredFileDecoding.h"

#include <algorithm>

#include "Dbclass.h"

std::size_t ChunksOfFile(std::uint64_t size) {
  // Rounds up, with at least one chunk: size 0 gives 1, and kChunkSize+1 gives 2.
  return std::max<std::uint64_t>(1, size / kChunkSize + (size % kChunkSize != 0 ? 1 : 0));
}

StoredFileDecoding::StoredFileDecoding(TDbClass& database, std::u16string_view name,
                                       bool withDigest, std::optional<std::size_t> mostChunks,
                                       DecodingStart start)
    : FileName(name), WithDigest(withDigest) {
  // Creating the decoder first means ReadRecords gets a non-null decoder; otherwise it gets null.
  if (start == DecodingStart::WhileReading) StartAhead();
  database.ReadRecords(name, 0, Records, mostChunks, Decoder.get());
  Hash = HashRecords(Records.Chunks);
  for (const std::vector<std::uint8_t>& record : Records.Chunks) RecordsSize += record.size();
}

StoredFileDecoding::~StoredFileDecoding() {
  Decoder.reset();  // waits for the workers
}

void StoredFileDecoding::StartAhead() {
  if (Decoder) return;
  DecodedBytes digest;
  if (WithDigest) {
    StreamDigesting.emplace();
    digest = [this](std::span<const std::uint8_t> bytes) { StreamDigesting->Update(bytes); };
  }
  Decoder = std::make_unique<ParallelChunkDecoder>(Stream, std::move(digest));
  // Feeds the records read before the decoder existed.
  for (const std::vector<std::uint8_t>& record : Records.Chunks) Decoder->Add(record);
}

std::int32_t StoredFileDecoding::Finish(TDbClass& database) {
  StartAhead();
  Decoded = Decoder->Finish();
  // Decoded: the records and the decoding's blocks are not needed again,
  // while the bytes may wait to be saved.
  Decoder.reset();
  // Swapping with an empty vector releases the capacity, which clear would keep.
  std::vector<std::vector<std::uint8_t>>().swap(Records.Chunks);
  if (StreamDigesting) StreamDigest = StreamDigesting->Final();
  return database.TakeDecodedFile(Records, Decoded);
}

const Digest& StoredFileDecoding::BytesDigest() {
  // Without streamed digesting, the digest is taken over the whole decoded stream.
  if (!StreamDigest) StreamDigest = DigestOf(Stream.Data());
  return *StreamDigest;
}
