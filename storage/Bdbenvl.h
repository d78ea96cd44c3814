// TBdbEnvl: the handle on one Berkeley DB Btree database file, opened without
// an environment, with its one cursor, the status of the last operation and
// the error text of the last failure. Library exceptions never leave it: they
// become a status and a text. A handle and its cursor belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Db;
class Dbc;
class Dbt;
class FileReadAhead;

// Status codes of the handle besides the library's own.
inline constexpr std::int32_t kStatusNotFound = -30988;     // no record with that key
inline constexpr std::int32_t kStatusBufferSmall = -30999;  // found key longer than its buffer
inline constexpr std::int32_t kStatusStdException = -1001;  // a standard-library exception

// UTF-16 to the narrow encoding of a code page and back. Code page 0 (and
// 65001) is the system's narrow encoding: UTF-8 here. Invalid input units are
// replaced, as the system converter does; nothing is returned for a code page
// this build does not know.
std::optional<std::string> ToAnsi(std::u16string_view source, unsigned codePage);
std::optional<std::u16string> FromAnsi(std::string_view source, unsigned codePage);

class TBdbEnvl {
 public:
  // Opens fileName with the open flags, which go to Db::open unchanged
  // (0, DB_RDONLY, or DB_CREATE for the writing side). Never throws for a
  // missing or bad file: read GetStatus afterwards (0 = open, cursor ready).
  // An existing file whose header CheckBtreeFile refuses is not handed to the
  // library: EINVAL, and the reason as the detail of the error text.
  TBdbEnvl(std::optional<std::u16string> fileName, std::uint32_t openFlags);
  // Closes the cursor and the database; a failure is recorded and goes no further.
  virtual ~TBdbEnvl();
  TBdbEnvl(const TBdbEnvl&) = delete;
  TBdbEnvl& operator=(const TBdbEnvl&) = delete;

  std::int32_t GetStatus() const { return Status; }
  void SetStatus(std::int32_t code) { Status = code; }
  // Two lines: "Error File <name> ( <code> )", a line feed, prefix and detail.
  // Empty until the first failure; a later success does not clear it.
  const std::u16string& GetErrorText() const { return ErrorText; }
  const std::optional<std::u16string>& GetFileName() const { return FileName; }

  // Sets Status to code and builds ErrorText; an empty text is replaced by
  // DescribeError(code, compressFailed). Shows and logs nothing.
  const std::u16string& ReportError(std::u16string_view text, std::int32_t code,
                                    std::u16string_view prefix, bool compressFailed);

  // The text for code: "Compress error." when compressFailed, else the table's.
  virtual std::u16string& DescribeError(std::u16string& buffer, std::int32_t code,
                                        bool compressFailed);
  // Whole-buffer bzip2 compression. destLen: capacity in (at most dest's size),
  // compressed size out. Returns Status.
  virtual std::int32_t Compress(std::span<std::uint8_t> dest, std::uint32_t& destLen,
                                std::span<const std::uint8_t> source);
  // Whole-buffer bzip2 decompression. destLen: capacity in (at most dest's
  // size), decompressed size out. More output than the capacity fails (-8).
  virtual std::int32_t Decompress(std::span<const std::uint8_t> source,
                                  std::span<std::uint8_t> dest, std::uint32_t& destLen);

  // Whether Decompress runs libbz2 alone, as the first design decoded, instead
  // of the fast decoder with libbz2 behind it: the same bytes, status and
  // error text either way; libbz2 alone is the baseline the chunk-by-chunk
  // reading keeps for comparison.
  void SetReferenceDecoding(bool on) { ReferenceDecoding = on; }

  // Db::sync; a failure is only recorded in Status.
  void Flush();

  // From now on the file's pages are read ahead in large reads while they are
  // read in order (FileReadAhead): for the records of stored files, read one
  // after the other. Nothing on a handle that did not open.
  void ReadAheadInOrder();

  // True when both keys have the same length and the same bytes.
  static bool KeysEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

  // Cursor reads. key is the caller's key buffer: keyLen bytes of it are the
  // search key, and the found key is copied back into it (keyLen := its
  // length). out receives the decompressed data, outLen is its capacity in and
  // the data length out. On any failure before the data, key, keyLen, out and
  // outLen stay as they were; a found key longer than key's buffer is refused
  // with kStatusBufferSmall. Returns Status.
  std::int32_t GetExact(std::span<std::uint8_t> key, std::span<std::uint8_t> out,
                        std::uint32_t& keyLen, std::uint32_t& outLen);
  // As GetExact, for the first record whose key is greater than the search key.
  // A found key that is not greater (a damaged file) fails with EINVAL.
  std::int32_t GetNextAfter(std::span<std::uint8_t> key, std::span<std::uint8_t> out,
                            std::uint32_t& keyLen, std::uint32_t& outLen);

  // As GetExact's read, but data receives the record's data as stored, not
  // decompressed; the handle's Decompress is not run. With most, only a
  // record stored in at most that many bytes is read: the library hands a
  // larger one over not at all, and the read fails with kStatusBufferSmall,
  // data left empty. Returns Status.
  std::int32_t GetExactStored(std::span<const std::uint8_t> key, std::vector<std::uint8_t>& data,
                              std::optional<std::uint32_t> most = std::nullopt);

  // The handle's status and texts, for a reader that reads ahead and must
  // leave the handle as a read that stopped earlier would have left it.
  struct Outcome {
    std::int32_t Status = 0;
    std::u16string ExceptionText;
    std::u16string ErrorText;
  };
  Outcome SaveOutcome() const { return {Status, ExceptionText, ErrorText}; }
  void RestoreOutcome(const Outcome& outcome);

  // Writing side, under the same exception mapping. The data is stored as
  // given (see StorageWriter.h for compressed records). Return Status.
  std::int32_t Put(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
  // Deletes the record; kStatusNotFound (with its text) when there is none.
  std::int32_t Delete(std::span<const std::uint8_t> key);
  // Deletes every record whose key begins with prefix; 0 also when none does.
  std::int32_t DeleteWithPrefix(std::span<const std::uint8_t> prefix);

 protected:
  // Refuses an operation on a handle whose open failed (EINVAL); returns Status.
  std::int32_t RefuseNotOpen(std::u16string_view prefix);

 private:
  // Runs operation; a caught library or standard exception becomes Status and
  // ErrorText, and false is returned.
  template <class Operation>
  bool Guarded(Operation&& operation);
  void TakeException(const char* message, std::int32_t code);
  // ReportError with an empty text, so that the table gives the detail.
  void ReportStatus(std::u16string_view prefix);
  // Refuses a read on a handle that did not open, or lengths beyond buffers.
  bool ReadyToRead(std::span<const std::uint8_t> key, std::span<const std::uint8_t> out,
                   std::uint32_t keyLen, std::uint32_t outLen);
  std::int32_t TakeFoundRecord(const Dbt& foundKey, const Dbt& data, std::span<std::uint8_t> key,
                               std::span<std::uint8_t> out, std::uint32_t& keyLen,
                               std::uint32_t& outLen);

  Dbc* Cursor = nullptr;
  std::unique_ptr<Db> Database;
  std::unique_ptr<FileReadAhead> ReadAhead;  // goes before the file closes
  std::int32_t Status = 0;
  std::u16string ExceptionText;
  std::u16string ErrorText;
  std::optional<std::u16string> FileName;
  bool ReferenceDecoding = false;
  // The room a bounded GetExactStored reads a record into, kept for the next.
  std::vector<std::uint8_t> StoredRoom;
};
