// The extraction manifest's text: whatever it accepts writes back to a text
// that reads again to the same manifest.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ContentHash.h"
#include "ExtractionManifest.h"
#include "FuzzSupport.h"

namespace {

// The body with the check line a manifest ends in, so that the fuzzer
// reaches the entries and not only the check.
std::string WithCheckLine(std::string_view body) {
  return std::string(body) + "check\t" +
         HashText(HashBytes({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()})) +
         "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool addCheckLine = input.TakeByte() & 1;
  const std::string_view rest = input.Rest();
  const std::string text = addCheckLine ? WithCheckLine(rest) : std::string(rest);

  const std::string written = ExtractionManifest::FromText(text).Text();
  if (ExtractionManifest::FromText(written).Text() != written) std::abort();
  return 0;
}
