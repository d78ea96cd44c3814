// One stored file on its way out of the database: its compressed records, read
// on the bootstrap's thread, and their decoding, which may be started ahead on
// a thread of its own so that it runs while the bootstrap saves the file
// before it. Under the publisher check the digest of the decoded bytes is
// taken as they decode, beside the decoding of the bytes after them. Owns the
// records, the decoded bytes and their digest; the decoding thread touches
// nothing else, and is waited for before any is used or freed.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "ContentHash.h"
#include "Docfile.h"
#include "MemoryStream.h"
#include "PublisherCrypto.h"

class TDbClass;

// The most records a stored file of that many bytes takes (one, empty, for 0).
std::size_t ChunksOfFile(std::uint64_t size);

class StoredFileDecoding {
 public:
  // Reads the records of the stored file `name` (number 0) of the database;
  // withDigest: their decoding also takes the digest of the bytes. With
  // mostChunks, a bounded read (TDbClass::ReadRecords): at most that many
  // records are read and decoded.
  StoredFileDecoding(TDbClass& database, std::u16string_view name, bool withDigest,
                     std::optional<std::size_t> mostChunks = std::nullopt);
  ~StoredFileDecoding();
  StoredFileDecoding(const StoredFileDecoding&) = delete;
  StoredFileDecoding& operator=(const StoredFileDecoding&) = delete;

  const std::u16string& Name() const { return FileName; }
  const ContentHash& RecordsHash() const { return Hash; }
  // A bounded read: records follow the most it read.
  bool MoreRecordsFollow() const { return Records.MoreFollow; }

  // Starts decoding the records on a thread of its own; when no thread can be
  // had, Finish decodes them instead.
  void StartAhead();
  // Decodes the records (or waits for the decoding started ahead) into
  // Bytes(), and gives the database the status and error text that reading
  // the file there would have left. Returns that status.
  std::int32_t Finish(TDbClass& database);
  const platform::MemoryStream& Bytes() const { return Stream; }
  // Whether Bytes() is the whole file as a read without bound would give it:
  // false when a bounded read decoded every record it read to a full chunk
  // and more follow, so the file goes on. REQUIRES: Finish ran.
  bool Whole() const { return !Records.MoreFollow || Decoded.ShortChunk; }
  // The digest of Bytes(): the one the decoding took, else taken now.
  // REQUIRES: Finish ran.
  const Digest& BytesDigest();

 private:
  StoredDecoding Decode();

  std::u16string FileName;
  bool WithDigest;
  StoredRecords Records;
  ContentHash Hash;
  platform::MemoryStream Stream;
  std::optional<Digest> StreamDigest;
  StoredDecoding Decoded;
  std::future<StoredDecoding> Ahead;
};
