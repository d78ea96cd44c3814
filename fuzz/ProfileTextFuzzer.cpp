// INI text parsing and editing in memory: any bytes, any names and values.
#include <cstdint>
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
  // The edited bytes parse again.
  platform::ProfileText(text.Bytes()).Sections();
  return 0;
}
