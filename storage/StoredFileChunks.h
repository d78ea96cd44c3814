// Reading a stored file chunk by chunk, for callers that show progress while a
// large file is read (the admin tool's extract). Same keys, order and end rule
// as TDocFile::ReadStoredFile, which reads into a stream in one call.
// Single-threaded, like the document file whose cursor it moves.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class TDocFile;

// Reads chunk `chunk` of the stored file into out (resized to its length).
// kStatusNotFound when there is no such chunk; a name longer than 31 units is
// refused (EINVAL). Returns the document file's status.
std::int32_t ReadStoredChunk(TDocFile& file, std::u16string_view name, std::int32_t id,
                             std::uint32_t chunk, std::vector<std::uint8_t>& out);

// Hands chunks 0, 1, ... of the stored file to onChunk while each is a full
// 32000 bytes. A file that is not stored hands nothing and gives 0. Returns
// the document file's status.
std::int32_t ReadStoredFileChunks(
    TDocFile& file, std::u16string_view name, std::int32_t id,
    const std::function<void(std::span<const std::uint8_t>)>& onChunk);
