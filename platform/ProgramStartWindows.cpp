// Program start on Windows: the shell opens the file with its default action,
// no verb, SW_SHOWDEFAULT, and the child is not waited for. A return value of
// 32 or less is the shell's refusal; the system's last error tells why.
#include <cstdint>
#include <string>

#include "ProgramStart.h"
#include "Text.h"
#include "WindowsApi.h"
#include "WindowsErrorText.h"

namespace platform {

std::optional<std::u16string> StartProgram(std::u16string_view file,
                                           std::u16string_view parameters) {
  const std::wstring wideFile(file.begin(), file.end());
  const std::wstring wideParameters(parameters.begin(), parameters.end());
  SetLastError(0);
  const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(
      nullptr, nullptr, wideFile.c_str(), wideParameters.c_str(), nullptr, SW_SHOWDEFAULT));
  if (result > 32) return std::nullopt;
  // The shell's own codes up to 11 are the system's error codes of the same number.
  const DWORD error = GetLastError() != 0 ? GetLastError() : static_cast<DWORD>(result);
  return FromUtf8(WindowsErrorText(error));
}

}  // namespace platform
