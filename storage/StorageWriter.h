// The writing side: records, stored files, descriptor records and whole
// installed databases, written through the same handle that reads them (open
// it with DB_CREATE, or 0 for an existing file). The admin tool, the demo and
// the tests make their databases with it. Single-threaded, like the handle.
// Every operation returns the status; the error text is in the handle.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Bdbenvl.h"
#include "DescriptorRecord.h"
#include "RecordKey.h"

class TDocFile;

// A name that can be stored: 1 to 31 units, not "." or "..", no "/" or "\",
// no NUL or other control character.
bool IsStorableFileName(std::u16string_view name);

// Puts content, compressed by the handle's Compress, under key. Content is at
// most kChunkSize bytes: readers refuse more.
std::int32_t PutRecord(TBdbEnvl& file, const RecordKey& key, std::span<const std::uint8_t> content);
// Puts data exactly as given (for example damaged data), under key bytes of any length.
std::int32_t PutRawRecord(TBdbEnvl& file, std::span<const std::uint8_t> key,
                          std::span<const std::uint8_t> data);
std::int32_t PutRawRecord(TBdbEnvl& file, const RecordKey& key, std::span<const std::uint8_t> data);
// Deletes the record; kStatusNotFound when there is none.
std::int32_t DeleteRecord(TBdbEnvl& file, const RecordKey& key);

// Stores bytes as the file `name` (lowered, A to Z only) of owner id: first
// every chunk of an older version goes, then one record per 32000 bytes (a
// 0-byte file stores one empty chunk 0). A name that IsStorableFileName
// refuses gives EINVAL. stored, when given, is told the bytes stored so far
// after each chunk.
std::int32_t StoreFile(TDocFile& file, std::u16string_view name,
                       std::span<const std::uint8_t> bytes, std::int32_t id = 0,
                       const std::function<void(std::size_t)>& stored = {});
// Deletes every chunk of the stored file; 0 also when it was not stored.
std::int32_t DeleteStoredFile(TDocFile& file, std::u16string_view name, std::int32_t id = 0);

// Puts the descriptor record under chunk 1 (or 0) of the "LIC" key.
std::int32_t StoreDescriptor(TBdbEnvl& file, const DescriptorRecord& record,
                             std::uint32_t chunk = 1);

// Creates "<folder><name>.dbo", ".dbt" and ".dbi" (folder used as given),
// readable by all, with a descriptor record of that group in the ".dbo" file. Existing files are
// never touched: one of them makes it fail with EEXIST, and on any failure the
// files this call created are removed. errorText receives the failing file's text.
std::int32_t CreateInstalledDatabase(std::u16string_view folder, std::u16string_view name,
                                     std::int32_t group, std::u16string& errorText);
