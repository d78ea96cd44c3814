// TDbClass: an installed database, the three Berkeley DB files "<name>.dbo"
// (document), ".dbt" (ids) and ".dbi" (dictionary) of one folder, opened as one
// unit. Owns its three file objects and a copy of the descriptor record; the
// document file it hands out stays its own. Single-threaded, but for the
// opening of a read-only set (see Open).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DescriptorRecord.h"
#include "Dicfile.h"
#include "Docfile.h"
#include "Idsfile.h"

namespace platform {
class MemoryStream;
}

class TDbClass {
 public:
  // folder is used exactly as given (it is expected to end in the separator;
  // none is added). Opens the set at once: read GetStatus afterwards.
  TDbClass(std::u16string folder, std::u16string name, bool writable);
  ~TDbClass();
  TDbClass(const TDbClass&) = delete;
  TDbClass& operator=(const TDbClass&) = delete;

  // Opens the three files with the same flags (0 when writable, else
  // DB_RDONLY; none is created); read-only, the ids and dictionary files open
  // on threads of their own beside the document file. The first file that
  // fails, in the order document, ids, dictionary, decides the status, its
  // error text is kept, and whatever opened is closed again.
  std::int32_t Open(bool writable);
  // Deletes the dictionary, ids and document file objects, in that order.
  void Close();

  std::int32_t GetStatus() const { return Status; }
  bool IsOpened() const { return IsOpen; }
  // The error text of the file that failed last; empty when none did.
  const std::u16string& GetErrorText() const { return ErrorText; }
  // The descriptor copy; all zero when the document file holds none.
  const DescriptorRecord& GetDescriptor() const { return *Descriptor; }
  // The open document file, or null when the set is not open.
  TDocFile* GetDocFile() const { return DocFile.get(); }

  const std::u16string& GetDocFileName() const { return DocFileName; }
  const std::u16string& GetIdsFileName() const { return IdsFileName; }
  const std::u16string& GetDicFileName() const { return DicFileName; }

  // Reads the stored file into stream (ReadStoredFile). On a set that is not
  // open: 0, and the stream stays untouched.
  std::int32_t ReadFile(platform::MemoryStream& stream, std::u16string_view name,
                        std::int32_t number, ChunkDecoding decoding = ChunkDecoding::Parallel);
  // ReadFile in two halves, for a caller that looks at the compressed records
  // before it decodes them: ReadStoredRecords of the document file, then its
  // DecodeStoredRecords, whose status this set takes. On a set that is not
  // open both give 0 and leave records and stream untouched.
  // mostChunks: a bounded read, decodeAsRead: records decoded as they are read
  // (see TDocFile::ReadStoredRecords).
  std::int32_t ReadRecords(std::u16string_view name, std::int32_t number, StoredRecords& records,
                           std::optional<std::size_t> mostChunks = std::nullopt,
                           ParallelChunkDecoder* decodeAsRead = nullptr);
  std::int32_t ReadFile(platform::MemoryStream& stream, const StoredRecords& records);
  // The status half of that ReadFile, for records that DecodeRecords decoded
  // elsewhere: the status and error text this set takes. Returns the status.
  std::int32_t TakeDecodedFile(const StoredRecords& records, const StoredDecoding& decoding);

 private:
  // Takes the file's status and, on failure, its error text.
  std::int32_t TakeStatus(const TBdbEnvl& file);

  std::u16string DocFileName;
  std::u16string IdsFileName;
  std::u16string DicFileName;
  std::int32_t Status = 0;
  std::unique_ptr<TIdsFile> IdsFile;
  std::unique_ptr<TDocFile> DocFile;
  std::unique_ptr<TDicFile> DicFile;
  std::unique_ptr<DescriptorRecord> Descriptor;
  bool IsOpen = false;
  std::u16string ErrorText;
};
