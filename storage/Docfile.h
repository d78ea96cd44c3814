// TDocFile: the document file (".dbo") of an installed database. A database
// handle that reads the descriptor record when it opens and keeps it, lists the
// files stored in it and reads one into a memory stream. It owns its key buffer
// and descriptor; every read moves the one cursor, so use it from one thread.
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
                              std::int32_t id);
  // Name, size and chunk count of every stored file.
  std::int32_t DescribeStoredFiles(std::vector<StoredFileInfo>& files);

  std::int32_t GetFileId() const { return FileId; }

 private:
  // Reads chunks 0, 1, … of the stored file while each is a full 32000 bytes,
  // handing each to onChunk.
  std::int32_t WalkStoredFile(std::u16string_view name, std::int32_t id,
                              const std::function<void(std::span<const std::uint8_t>)>& onChunk);
  // GetExact / GetNextAfter of Key into out; Key takes the found key.
  std::int32_t ReadAtKey(bool next, std::span<std::uint8_t> out, std::uint32_t& outLen);

  std::int32_t FileId = 0;
  std::unique_ptr<RecordKey> Key;
  std::unique_ptr<DescriptorRecord> Descriptor;
};
