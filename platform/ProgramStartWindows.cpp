// Program start on Windows: the shell opens the file with its default action,
// no verb, SW_SHOWDEFAULT, and the child is not waited for.
#include <string>

#include "ProgramStart.h"
#include "WindowsApi.h"

namespace platform {

void StartProgram(std::u16string_view file, std::u16string_view parameters) {
  const std::wstring wideFile(file.begin(), file.end());
  const std::wstring wideParameters(parameters.begin(), parameters.end());
  ShellExecuteW(nullptr, nullptr, wideFile.c_str(), wideParameters.c_str(), nullptr,
                SW_SHOWDEFAULT);
}

}  // namespace platform
