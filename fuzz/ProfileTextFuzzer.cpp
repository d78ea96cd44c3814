// INI text parsing and editing in memory: any bytes, any names and values. The
// edited text must keep its index in step with its bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "ProfileText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::u16string section = input.TakeText16();
  const std::u16string key = input.TakeText16();
  const std::u16string value = input.TakeText16();
  const std::string_view bytes = input.Rest();

  platform::ProfileText text(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  text.Sections();
  text.Find(section, key);
  text.Set(section, key, value);
  // The edited text answers as a fresh reading of its bytes does.
  const platform::ProfileText fresh(text.Bytes());
  if (text.Sections() != fresh.Sections() || text.Find(section, key) != fresh.Find(section, key)) {
    std::abort();
  }
  return 0;
}
