/*
 * Writes records into database files: single compressed records, stored files split into
 * kChunkSize chunks, the descriptor record, and the three files of a new installed database. A
 * stored file goes through StorableKey, which checks the name and reports EINVAL in the handle.
 * DeleteChunks then removes every older chunk by the shared 76-byte key prefix, and new chunks are
 * put from chunk 0 up. Functions return the handle's status, and the text stays in the handle.
 * CreateInstalledDatabase creates its files in order and removes those it made when any step
 * fails.
 */
#include "StorageWriter.h"

#include <db_cxx.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "Docfile.h"
#include "Files.h"
#include "Text.h"

// Length is counted in UTF-16 units, the units Name holds beside its NUL.
bool IsStorableFileName(std::u16string_view name) {
  return name.size() <= kMaxStoredNameLength && platform::IsPlainFileName(name);
}

std::int32_t PutRawRecord(TBdbEnvl& file, std::span<const std::uint8_t> key,
                          std::span<const std::uint8_t> data) {
  return file.Put(key, data);
}

std::int32_t PutRawRecord(TBdbEnvl& file, const RecordKey& key,
                          std::span<const std::uint8_t> data) {
  return file.Put(key.Encode(), data);
}

std::int32_t PutRecord(TBdbEnvl& file, const RecordKey& key,
                       std::span<const std::uint8_t> content) {
  // bzip2's bound for whole-buffer compression: 1% and 600 bytes over the input.
  std::vector<std::uint8_t> compressed(content.size() + content.size() / 100 + 600);
  // compressedLen goes in as the buffer's capacity; afterwards only its first compressedLen bytes
  // are put, as the compressed length.
  auto compressedLen = static_cast<std::uint32_t>(compressed.size());
  // A failed compression puts nothing.
  if (file.Compress(compressed, compressedLen, content) != 0) return file.GetStatus();
  return PutRawRecord(file, key, std::span<const std::uint8_t>(compressed).first(compressedLen));
}

std::int32_t DeleteRecord(TBdbEnvl& file, const RecordKey& key) {
  return file.Delete(key.Encode());
}

namespace {

// The key of chunk 0 of a storable name, or EINVAL reported in the handle.
std::optional<RecordKey> StorableKey(TDocFile& file, std::u16string_view name, std::int32_t id,
                                     std::u16string_view prefix) {
  if (!IsStorableFileName(name)) {
    file.ReportError(
        u"Not a storable file name: 1 to 31 characters, no folder, no control character.", EINVAL,
        prefix, false);
    return std::nullopt;
  }
  return MakeStoredFileKey(id, name, 0);
}

// The prefix covers Id, Tag and Name with its trailing zeros, so it matches every chunk of this
// file only. The NUL after "a.dll" keeps "a.dll2" out.
std::int32_t DeleteChunks(TDocFile& file, const RecordKey& key) {
  const RecordKey::Bytes bytes = key.Encode();
  return file.DeleteWithPrefix(
      std::span<const std::uint8_t>(bytes).first(kRecordKeyNamePrefixSize));
}

}  // namespace

std::int32_t StoreFile(TDocFile& file, std::u16string_view name,
                       std::span<const std::uint8_t> bytes, std::int32_t id,
                       const std::function<void(std::size_t)>& stored) {
  std::optional<RecordKey> key = StorableKey(file, name, id, u"StoreFile: ");
  if (!key) return file.GetStatus();
  // Deleting first means a shorter version leaves no old chunk: 100000 bytes made chunks 0..3, and
  // a 32000-byte replacement keeps only chunk 0.
  if (DeleteChunks(file, *key) != 0) return file.GetStatus();
  std::size_t offset = 0;
  // The do-while runs at least once, so a 0-byte file still stores an empty chunk 0 that readers
  // find.
  do {
    // The last chunk holds the remainder: 70000 bytes give 32000, 32000 and 6000. 64000 bytes stop
    // after two full chunks, because offset then equals the size.
    const std::size_t size = std::min(kChunkSize, bytes.size() - offset);
    if (PutRecord(file, *key, bytes.subspan(offset, size)) != 0) return file.GetStatus();
    offset += size;
    // key starts at chunk 0 from StorableKey and advances after each put.
    ++key->Chunk;
    // stored receives the running total, here 32000, 64000, then 70000.
    if (stored) stored(offset);
  } while (offset < bytes.size());
  return 0;
}

std::int32_t DeleteStoredFile(TDocFile& file, std::u16string_view name, std::int32_t id) {
  const std::optional<RecordKey> key = StorableKey(file, name, id, u"DeleteStoredFile: ");
  if (!key) return file.GetStatus();
  return DeleteChunks(file, *key);
}

std::int32_t StoreDescriptor(TBdbEnvl& file, const DescriptorRecord& record, std::uint32_t chunk) {
  return PutRecord(file, MakeDescriptorKey(chunk), record.Bytes);
}

namespace {

// Writes the file's cached pages; a failure gets a text of its own.
std::int32_t FlushReported(TBdbEnvl& file) {
  file.Flush();
  // Any other failure gets a text with the "Db::sync: " prefix; kStatusStdException gets none
  // here.
  if (file.GetStatus() != 0 && file.GetStatus() != kStatusStdException) {
    file.ReportError(u"", file.GetStatus(), u"Db::sync: ", false);
  }
  return file.GetStatus();
}

// Creates one new database file; for the document file also its descriptor.
std::int32_t CreateDatabaseFile(const std::u16string& path, const DescriptorRecord* descriptor,
                                std::u16string& errorText, bool& created) {
  // DB_EXCL makes creation fail on an existing file, which is therefore never written. created
  // tells the caller whether this call made the file, even when a later step fails.
  TBdbClass file(path, DB_CREATE | DB_EXCL);
  created = file.GetStatus() == 0;
  // The descriptor's result is checked through GetStatus on the next line, which also skips the
  // flush after a failure.
  if (created && descriptor) StoreDescriptor(file, *descriptor);
  if (file.GetStatus() == 0) FlushReported(file);
  if (file.GetStatus() != 0) {
    errorText = file.GetErrorText();
    return file.GetStatus();
  }
  // Every user who starts a program reads it, whatever the umask of its maker.
  std::error_code ignored;
  // Read bits are added to the existing ones. A failure here is ignored, since the file is already
  // complete.
  std::filesystem::permissions(platform::ToPath(path),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add, ignored);
  return 0;
}

}  // namespace

std::int32_t CreateInstalledDatabase(std::u16string_view folder, std::u16string_view name,
                                     std::int32_t group, std::u16string& errorText) {
  const std::u16string base = std::u16string(folder) + std::u16string(name);
  auto descriptor = std::make_unique<DescriptorRecord>();
  descriptor->SetGroup(group);
  // The files are created in this order, so a failure on ".dbt" removes only ".dbo".
  const std::array<std::u16string, 3> paths{base + u".dbo", base + u".dbt", base + u".dbi"};
  std::vector<std::u16string> created;
  for (const std::u16string& path : paths) {
    bool made = false;
    const std::int32_t status =
        CreateDatabaseFile(path, path == paths[0] ? descriptor.get() : nullptr, errorText, made);
    // A file counts as made even when its own later step failed, so it is removed too.
    if (made) created.push_back(path);
    if (status != 0) {
      for (const std::u16string& madePath : created) {
        std::error_code ignored;
        std::filesystem::remove(platform::ToPath(madePath), ignored);
      }
      return status;
    }
  }
  return 0;
}
