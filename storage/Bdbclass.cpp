/*
 * Implements the handle's error text and its bzip2 compression and decompression, plus free
 * functions that decompress without a handle. Compress runs libbz2's one-shot compressor.
 * Decompression first tries the fast decoder and falls back to libbz2. The handle methods store
 * the status in Status and report a failure with a "Cc: " or "Dc: " prefix.
 */
#include "Bdbclass.h"

#include <bzlib.h>

#include <algorithm>

#include "Bzip2Decoder.h"
#include "ErrorTexts.h"

namespace {

// libbz2's block size in 100k units and its work factor for repetitive input.
constexpr int kBlockSize100k = 9;
constexpr int kWorkFactor = 30;
// No progress output: standard error stays for the programs' own lines.
constexpr int kVerbosity = 0;

// bzip2 refuses a null buffer even of length 0; an empty input is not null here.
const std::uint8_t kNoByte = 0;

char* AsChars(std::uint8_t* bytes) {
  return reinterpret_cast<char*>(bytes);
}
char* AsChars(std::span<const std::uint8_t> bytes) {
  // An empty span is replaced by kNoByte's address, so libbz2 never sees a null pointer.
  const std::uint8_t* data = bytes.empty() ? &kNoByte : bytes.data();
  return const_cast<char*>(reinterpret_cast<const char*>(data));
}

}  // namespace

std::u16string& TBdbEnvl::DescribeError(std::u16string& buffer, std::int32_t code,
                                        bool compressFailed) {
  // A compression failure always gets the compression text, whatever the code; otherwise the code
  // is looked up as a Berkeley DB error.
  buffer = compressFailed ? kCompressErrorText : BerkeleyDbErrorText(code);
  return buffer;
}

std::int32_t TBdbEnvl::Compress(std::span<std::uint8_t> dest, std::uint32_t& destLen,
                                std::span<const std::uint8_t> source) {
  // The smaller of destLen and the span, so libbz2 never writes past dest even if destLen claims
  // more room.
  unsigned int capacity = std::min<std::size_t>(destLen, dest.size());
  Status = BZ2_bzBuffToBuffCompress(AsChars(dest.data()), &capacity, AsChars(source),
                                    static_cast<unsigned int>(source.size()), kBlockSize100k,
                                    kVerbosity, kWorkFactor);
  if (Status != 0) {
    ReportError(u"", Status, u"Cc: ", true);
    return Status;
  }
  // destLen changes only on success; after a failure it still holds the capacity passed in.
  destLen = capacity;
  return Status;
}

std::int32_t DecompressWithReference(std::span<const std::uint8_t> source,
                                     std::span<std::uint8_t> dest, std::uint32_t& destLen) {
  unsigned int capacity = std::min<std::size_t>(destLen, dest.size());
  const std::int32_t status =
      BZ2_bzBuffToBuffDecompress(AsChars(dest.data()), &capacity, AsChars(source),
                                 static_cast<unsigned int>(source.size()), 0, kVerbosity);
  if (status == 0) destLen = capacity;
  return status;
}

std::int32_t DecompressChunk(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest,
                             std::uint32_t& destLen) {
  // The fast decoder accepts only what it decodes exactly as the reference
  // does, both CRCs checked; whatever it declines, the reference decodes
  // again, and its status stands.
  const std::size_t capacity = std::min<std::size_t>(destLen, dest.size());
  // The fast decoder gets only the capacity. If it declines, the reference decoder starts again
  // from the untouched destLen.
  if (const std::optional<std::size_t> size =
          codec::DecodeBzip2Stream(source, dest.first(capacity))) {
    destLen = static_cast<std::uint32_t>(*size);
    return 0;
  }
  return DecompressWithReference(source, dest, destLen);
}

std::int32_t TBdbEnvl::Decompress(std::span<const std::uint8_t> source,
                                  std::span<std::uint8_t> dest, std::uint32_t& destLen) {
  // ReferenceDecoding skips the fast decoder entirely. Either way, a nonzero status is reported
  // with the "Dc: " prefix.
  Status = ReferenceDecoding ? DecompressWithReference(source, dest, destLen)
                             : DecompressChunk(source, dest, destLen);
  if (Status != 0) ReportError(u"", Status, u"Dc: ", true);
  return Status;
}
