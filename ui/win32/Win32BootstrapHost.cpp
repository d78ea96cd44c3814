/*
 * Implements LoggingHost's box and beep hooks with MessageBoxW owned by Owner, and with
 * MessageBeep.
 */
#include "Win32BootstrapHost.h"

#include "MessageBox.h"

namespace ui::win32 {

void Win32BootstrapHost::ShowBox(std::u16string_view title, std::u16string_view text) {
  ShowMessageBox(Owner, title, text);
}

void Win32BootstrapHost::Beep(unsigned type) {
  MessageBeep(type);
}

}  // namespace ui::win32
