/*
 * Opens and closes the three files of an installed database as one unit and forwards reads to the
 * document file. Open builds the document file first and copies its descriptor, then takes the ids
 * and dictionary files, which a read-only open has already started on other threads. Each step
 * passes through TakeStatus, and the first failure resets whatever was built and returns. Close
 * and the destructor release the files in reverse order, and the read methods do nothing while
 * IsOpen is false.
 */
#include "Dbclass.h"

#include <db_cxx.h>

#include <future>

#include "Addf.h"
#include "RunBeside.h"

TDbClass::TDbClass(std::u16string folder, std::u16string name, bool writable)
    : DocFileName(folder + name + u".dbo"),
      IdsFileName(folder + name + u".dbt"),
      DicFileName(folder + name + u".dbi"),
      Descriptor(std::make_unique<DescriptorRecord>()) {
  ClearDescriptorRecord(*Descriptor);
  Status = Open(writable);
}

TDbClass::~TDbClass() {
  Close();
}

// On success the status becomes 0, but the text of an earlier failure is kept.
std::int32_t TDbClass::TakeStatus(const TBdbEnvl& file) {
  Status = file.GetStatus();
  if (Status != 0) ErrorText = file.GetErrorText();
  return Status;
}

std::int32_t TDbClass::Open(bool writable) {
  Close();
  Status = 0;
  const std::uint32_t flags = writable ? 0 : DB_RDONLY;
  // The lambdas capture the name and flags by value, so the threads started below touch no member
  // of this object.
  const auto openIds = [name = IdsFileName, flags] {
    return std::make_unique<TIdsFile>(name, flags);
  };
  const auto openDic = [name = DicFileName, flags] {
    return std::make_unique<TDicFile>(name, flags);
  };
  // Read only, the ids and dictionary files open beside the document file (on
  // a share each open is several round trips); their outcomes are taken in
  // the same order either way. A writer opens one after the other.
  std::future<std::unique_ptr<TIdsFile>> ids;
  std::future<std::unique_ptr<TDicFile>> dic;
  // When writable the futures stay empty, so the valid() checks below open the ids and dictionary
  // files on this thread, after the document file.
  if (!writable) {
    ids = platform::RunBeside(openIds);
    dic = platform::RunBeside(openDic);
  }

  DocFile = std::make_unique<TDocFile>(DocFileName, flags);
  if (TakeStatus(*DocFile) != 0) {
    DocFile.reset();
    return Status;
  }
  // Copying the descriptor can fail too, for example on a record that does not decode, and it
  // fails the set just as a failed open does.
  DocFile->CopyDescriptor(*Descriptor);
  if (TakeStatus(*DocFile) != 0) {
    DocFile.reset();
    return Status;
  }
  // The thread's result is taken only now, so a failing document file is reported before any ids
  // failure.
  IdsFile = ids.valid() ? ids.get() : openIds();
  if (TakeStatus(*IdsFile) != 0) {
    IdsFile.reset();
    DocFile.reset();
    return Status;
  }
  DicFile = dic.valid() ? dic.get() : openDic();
  if (TakeStatus(*DicFile) != 0) {
    DicFile.reset();
    IdsFile.reset();
    DocFile.reset();
    return Status;
  }
  IsOpen = true;
  return 0;
}

void TDbClass::Close() {
  // Only an open set has files to release; the failure paths in Open reset their own files before
  // IsOpen would be set.
  if (!IsOpen) return;
  DicFile.reset();
  IdsFile.reset();
  DocFile.reset();
  IsOpen = false;
}

std::int32_t TDbClass::ReadFile(platform::MemoryStream& stream, std::u16string_view name,
                                std::int32_t number, ChunkDecoding decoding) {
  // A closed set returns 0 and leaves the stream as it was.
  if (!IsOpen) return 0;
  DocFile->ReadStoredFile(stream, name, number, decoding);
  return TakeStatus(*DocFile);
}

std::int32_t TDbClass::ReadRecords(std::u16string_view name, std::int32_t number,
                                   StoredRecords& records, std::optional<std::size_t> mostChunks,
                                   ParallelChunkDecoder* decodeAsRead) {
  if (!IsOpen) return 0;
  return DocFile->ReadStoredRecords(name, number, records, mostChunks, decodeAsRead);
}

std::int32_t TDbClass::ReadFile(platform::MemoryStream& stream, const StoredRecords& records) {
  if (!IsOpen) return 0;
  DocFile->DecodeStoredRecords(records, stream);
  return TakeStatus(*DocFile);
}

std::int32_t TDbClass::TakeDecodedFile(const StoredRecords& records,
                                       const StoredDecoding& decoding) {
  if (!IsOpen) return 0;
  DocFile->TakeStoredDecoding(records, decoding);
  return TakeStatus(*DocFile);
}
