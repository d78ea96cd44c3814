#include "StoredFileDecoding.h"

#include <algorithm>
#include <system_error>

#include "Dbclass.h"

std::size_t ChunksOfFile(std::uint64_t size) {
  return std::max<std::uint64_t>(1, size / kChunkSize + (size % kChunkSize != 0 ? 1 : 0));
}

StoredFileDecoding::StoredFileDecoding(TDbClass& database, std::u16string_view name,
                                       bool withDigest, std::optional<std::size_t> mostChunks)
    : FileName(name), WithDigest(withDigest) {
  database.ReadRecords(name, 0, Records, mostChunks);
  Hash = HashRecords(Records.Chunks);
}

StoredFileDecoding::~StoredFileDecoding() {
  if (Ahead.valid()) Ahead.wait();
}

StoredDecoding StoredFileDecoding::Decode() {
  if (!WithDigest) return DecodeRecords(Records, Stream);
  DigestState digest;
  const StoredDecoding decoding = DecodeRecords(
      Records, Stream, [&digest](std::span<const std::uint8_t> bytes) { digest.Update(bytes); });
  StreamDigest = digest.Final();
  return decoding;
}

void StoredFileDecoding::StartAhead() {
  try {
    Ahead = std::async(std::launch::async, [this] { return Decode(); });
  } catch (const std::system_error&) {
    // No thread to be had: Finish decodes on the calling thread.
  }
}

std::int32_t StoredFileDecoding::Finish(TDbClass& database) {
  Decoded = Ahead.valid() ? Ahead.get() : Decode();
  return database.TakeDecodedFile(Records, Decoded);
}

const Digest& StoredFileDecoding::BytesDigest() {
  if (!StreamDigest) StreamDigest = DigestOf(Stream.Data());
  return *StreamDigest;
}
