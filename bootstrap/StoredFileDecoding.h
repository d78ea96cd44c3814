// One stored file on its way out of the database: its compressed records, read
// on the bootstrap's thread, and their decoding on worker threads, which may
// run while the records are read (for a file that is going to be written) or
// be started ahead, so that it runs while the bootstrap saves the file before
// it. Under the publisher check the digest of the decoded bytes is taken as
// they decode, beside the decoding of the bytes after them. Owns the records,
// the decoded bytes and their digest; the decoding threads touch nothing
// else, and are waited for before any is used or freed.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ContentHash.h"
#include "DatabaseRead.h"
#include "Docfile.h"
#include "MemoryStream.h"
#include "PublisherCrypto.h"

class TDbClass;

// The most records a stored file of that many bytes takes (one, empty, for 0).
std::size_t ChunksOfFile(std::uint64_t size);

// When the decoding starts: while the records are read, or when StartAhead or
// Finish asks for it (for a file that may be kept after its records are
// compared, and then never decoded).
enum class DecodingStart { WhileReading, WhenAsked };

class StoredFileDecoding {
 public:
  // Reads the records of the stored file `name` (number 0) of the database;
  // withDigest: their decoding also takes the digest of the bytes. With
  // mostChunks, a bounded read (TDbClass::ReadRecords): at most that many
  // records are read and decoded.
  StoredFileDecoding(TDbClass& database, std::u16string_view name, bool withDigest,
                     std::optional<std::size_t> mostChunks = std::nullopt,
                     DecodingStart start = DecodingStart::WhenAsked);
  ~StoredFileDecoding();
  StoredFileDecoding(const StoredFileDecoding&) = delete;
  StoredFileDecoding& operator=(const StoredFileDecoding&) = delete;

  const std::u16string& Name() const { return FileName; }
  const ContentHash& RecordsHash() const { return Hash; }
  // The bytes of the records read.
  std::size_t RecordBytes() const { return RecordsSize; }
  // A bounded read: records follow the most it read.
  bool MoreRecordsFollow() const { return Records.MoreFollow; }
  // Asks, from now on and on another thread, whether the document file of
  // the database the records were read from still shows its stamp from
  // before the attempt opened it (DatabaseRead::UnchangedFromNow).
  void AskWhetherUnchanged(const DatabaseRead& attempt) {
    AttemptUnchanged = attempt.UnchangedFromNow();
  }
  // The answer, waited for; true when it was never asked.
  bool ReadUnchanged() const { return !AttemptUnchanged.valid() || AttemptUnchanged.get(); }

  // Starts decoding the records on worker threads, unless it started; when
  // no thread can be had, Finish decodes them instead.
  void StartAhead();
  // Decodes the records (or waits for the decoding started before) into
  // Bytes(), frees the records, and gives the database the status and error
  // text that reading the file there would have left. Returns that status.
  // REQUIRES: called once.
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
  std::u16string FileName;
  bool WithDigest;
  StoredRecords Records;
  ContentHash Hash;
  std::size_t RecordsSize = 0;
  std::shared_future<bool> AttemptUnchanged;
  platform::MemoryStream Stream;
  std::optional<DigestState> StreamDigesting;  // with the digest, as the bytes decode
  std::optional<Digest> StreamDigest;
  StoredDecoding Decoded;
  // Last: it uses the records, the stream and the digesting until it ends.
  std::unique_ptr<ParallelChunkDecoder> Decoder;
};
