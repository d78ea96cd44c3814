// TDocFile: the document file (".dbo") of an installed database. A database
// handle that reads the descriptor record when it opens and keeps it, lists the
// files stored in it and reads one into a memory stream. It owns its key buffer
// and descriptor; every read moves the one cursor, so use it from one thread
// (a parallel read decodes on worker threads that never touch the handle).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Bdbclass.h"
#include "DescriptorRecord.h"
#include "ParallelChunkDecoder.h"
#include "RecordKey.h"

namespace platform {
class MemoryStream;
}

// One stored file as the admin tool lists it.
struct StoredFileInfo {
  std::u16string Name;
  std::uint64_t Size = 0;    // bytes, as ReadStoredFile would read them
  std::uint32_t Chunks = 0;  // records read for it
};

// How ReadStoredFile decodes the chunks: Parallel decodes the compressed
// records on every core while the rest are read; Sequential reads and decodes one chunk
// after the other through the handle, with libbz2 alone, as the first design
// did. Both give the same stream, status and error text; Sequential is kept for
// comparison in tests and benchmarks.
enum class ChunkDecoding { Parallel, Sequential };

// bzip2 stores 32000 bytes in at most this many (1 % and 600 bytes over, as
// the library guarantees its output); a bounded read refuses a larger record.
inline constexpr std::uint32_t kLargestStoredChunk = 32000 + 320 + 600;

// The compressed records of one stored file, read in chunk order through the
// cursor up to the first read that failed, with the handle's outcome before
// the first read and after the last one.
struct StoredRecords {
  std::vector<std::vector<std::uint8_t>> Chunks;
  TBdbEnvl::Outcome Before;
  TBdbEnvl::Outcome AtEnd;  // the failed read: not found at the end of the file
  // A bounded read only: it stopped at its most records while another follows.
  bool MoreFollow = false;
};

// Decodes records on every core into stream from position 0, stopping where
// the chunk-by-chunk reading stops (see DecodeStoredRecords). onDecoded, if
// given, is told of exactly the bytes the stream keeps, as they decode, on a
// decoding thread (never on two at once). Touches no handle: safe on any
// thread while the database is used elsewhere. (ParallelChunkDecoder does the
// same for records while they are read.)
StoredDecoding DecodeRecords(const StoredRecords& records, platform::MemoryStream& stream,
                             const DecodedBytes& onDecoded = {});

class TDocFile : public TBdbClass {
 public:
  // Opens the file and reads the descriptor record; GetStatus is 0 when the
  // file opened and the record was read or is absent.
  TDocFile(std::optional<std::u16string> fileName, std::uint32_t openFlags);
  ~TDocFile() override;

  // Reads the descriptor record (chunk 1, else chunk 0; none leaves it all
  // zero) and zeroes its hidden 182-unit field. Run by the constructor.
  std::int32_t ReadDescriptor();
  // Clears target, then copies the descriptor record into it field by field.
  void CopyDescriptor(DescriptorRecord& target) const;

  // Appends the names of the files stored under FileId, in key order, each
  // once and whole. Returns the status (0 at the end of the records).
  std::int32_t ListStoredFiles(std::vector<std::u16string>& names);
  // Reads the stored file into stream from position 0, chunk after chunk; a
  // file that is not stored writes nothing and gives 0. A name longer than 31
  // units is refused (EINVAL). On a failed chunk the stream holds the chunks
  // before it and the status is returned.
  std::int32_t ReadStoredFile(platform::MemoryStream& stream, std::u16string_view name,
                              std::int32_t id, ChunkDecoding decoding = ChunkDecoding::Parallel);
  // The first half of a parallel ReadStoredFile: the compressed records of the
  // stored file, chunk 0, 1, … until a read fails (refusals as ReadStoredFile).
  // Returns the status ReadStoredFile would return if every record decoded to
  // a full chunk. With mostChunks, a bounded read for a file whose size is
  // known before it is decoded: at most that many records, each read only
  // when stored in at most kLargestStoredChunk bytes (a larger one fails the
  // read with kStatusBufferSmall, unread); after the last, whether another
  // follows is looked at (MoreFollow) without keeping it. Memory: the records
  // kept, and one more record's room. decodeAsRead, if given, is handed each
  // record kept as soon as it is read (it stays in place in records).
  std::int32_t ReadStoredRecords(std::u16string_view name, std::int32_t id, StoredRecords& records,
                                 std::optional<std::size_t> mostChunks = std::nullopt,
                                 ParallelChunkDecoder* decodeAsRead = nullptr);
  // The second half: decodes records on every core into stream from
  // position 0. The stream, the status and the error text end exactly as the
  // chunk-by-chunk reading leaves them: it stops after the first chunk shorter
  // than 32000 bytes, and at the first chunk that does not decode (its bzip2
  // status, "Dc: " and "Compress error."), the stream holding the chunks before.
  // Memory: the file's bytes beside the records (and at most the decoding
  // window's chunks beyond where a file that ends early ends). Returns the
  // status.
  std::int32_t DecodeStoredRecords(const StoredRecords& records, platform::MemoryStream& stream);
  // The handle's part of DecodeStoredRecords, for records that DecodeRecords
  // decoded: the status and error text it leaves. Returns the status.
  std::int32_t TakeStoredDecoding(const StoredRecords& records, const StoredDecoding& decoding);
  // Reads chunks 0, 1, … of the stored file one after the other while each is
  // a full 32000 bytes, handing each to onChunk (for callers that show
  // progress). Ends and refuses as ReadStoredFile's sequential reading.
  std::int32_t WalkStoredFile(std::u16string_view name, std::int32_t id,
                              const std::function<void(std::span<const std::uint8_t>)>& onChunk);
  // Name, size and chunk count of every stored file.
  std::int32_t DescribeStoredFiles(std::vector<StoredFileInfo>& files);

  std::int32_t GetFileId() const { return FileId; }

 private:
  // Sets Key to chunk 0 of the stored file; false (with status and text) when
  // the file is not open or the name is longer than 31 units.
  bool StartStoredFile(std::u16string_view name, std::int32_t id);
  // GetExact / GetNextAfter of Key into out; Key takes the found key.
  std::int32_t ReadAtKey(bool next, std::span<std::uint8_t> out, std::uint32_t& outLen);

  std::int32_t FileId = 0;
  std::unique_ptr<RecordKey> Key;
  std::unique_ptr<DescriptorRecord> Descriptor;
};
