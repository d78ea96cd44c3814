#include "StoredFileDecoding.h"

#include <system_error>

#include "Dbclass.h"

StoredFileDecoding::StoredFileDecoding(TDbClass& database, std::u16string_view name)
    : FileName(name) {
  database.ReadRecords(name, 0, Records);
  Hash = HashRecords(Records.Chunks);
}

StoredFileDecoding::~StoredFileDecoding() {
  if (Ahead.valid()) Ahead.wait();
}

void StoredFileDecoding::StartAhead(bool withDigest) {
  try {
    Ahead = std::async(std::launch::async, [this, withDigest] {
      const StoredDecoding decoding = DecodeRecords(Records, Stream);
      if (withDigest) StreamDigest = DigestOf(Stream.Data());
      return decoding;
    });
  } catch (const std::system_error&) {
    // No thread to be had: Finish decodes on the calling thread.
  }
}

std::int32_t StoredFileDecoding::Finish(TDbClass& database) {
  const StoredDecoding decoding = Ahead.valid() ? Ahead.get() : DecodeRecords(Records, Stream);
  return database.TakeDecodedFile(Records, decoding);
}

const Digest& StoredFileDecoding::BytesDigest() {
  if (!StreamDigest) StreamDigest = DigestOf(Stream.Data());
  return *StreamDigest;
}
