#include "Win32BootstrapHost.h"

#include "MessageBox.h"
#include "ProgramStart.h"

namespace ui::win32 {

void Win32BootstrapHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  ShowMessageBox(Owner, title, text);
}

void Win32BootstrapHost::Beep(unsigned type) {
  MessageBeep(type);
}

std::optional<std::u16string> Win32BootstrapHost::StartProgram(std::u16string_view file,
                                                               std::u16string_view parameters) {
  return platform::StartProgram(file, parameters);
}

}  // namespace ui::win32
