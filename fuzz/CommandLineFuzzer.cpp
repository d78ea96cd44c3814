// The split of a parameter text by the Windows command-line rules.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ProgramStart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string parameters;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    parameters.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  std::size_t units = 0;
  for (const std::u16string& argument : platform::SplitCommandLine(parameters)) {
    units += argument.size();
  }
  // Splitting only removes blanks, quotes and escaping backslashes.
  if (units > parameters.size()) std::abort();
  return 0;
}
