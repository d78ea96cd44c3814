// The fast bzip2 decoder against libbz2 on any input: wherever the fast
// decoder accepts a stream, libbz2 decodes it to the same bytes with success;
// and the handle's decompression (the fast decoder, libbz2 for what it
// declines) gives libbz2's status and bytes. The first input byte picks the
// capacity: the 32000-byte chunk, or a smaller one so that full-buffer cases
// occur.
#include <bzlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Bdbclass.h"
#include "Bzip2Decoder.h"

namespace {

constexpr std::size_t kChunk = 32000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t capacity = data[0] < 192 ? kChunk : std::size_t{data[0]} * 97;
  const std::span<const std::uint8_t> record(data + 1, size - 1);

  std::vector<std::uint8_t> reference(capacity);
  unsigned int referenceSize = static_cast<unsigned int>(capacity);
  std::vector<std::uint8_t> input(record.begin(), record.end());
  input.push_back(0);  // libbz2 wants a buffer even for no bytes
  const int referenceStatus = BZ2_bzBuffToBuffDecompress(
      reinterpret_cast<char*>(reference.data()), &referenceSize,
      reinterpret_cast<char*>(input.data()), static_cast<unsigned int>(record.size()), 0, 0);

  std::vector<std::uint8_t> fast(capacity);
  if (const auto fastSize = codec::DecodeBzip2Stream(record, fast)) {
    if (referenceStatus != BZ_OK || *fastSize != referenceSize ||
        !std::equal(reference.begin(), reference.begin() + referenceSize, fast.begin())) {
      std::abort();
    }
  }

  std::vector<std::uint8_t> handle(capacity);
  auto handleSize = static_cast<std::uint32_t>(capacity);
  const std::int32_t handleStatus = DecompressChunk(record, handle, handleSize);
  if (handleStatus != referenceStatus) std::abort();
  if (handleStatus == BZ_OK &&
      (handleSize != referenceSize ||
       !std::equal(reference.begin(), reference.begin() + referenceSize, handle.begin()))) {
    std::abort();
  }
  return 0;
}
