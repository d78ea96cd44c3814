// The bootstraps' seam as the Windows programs use it: MessageBoxW boxes modal
// to the main window (mirrored to standard error) and MessageBeep; the file
// effects, the program start and the start log are LoggingHost's. GUI thread.
#pragma once

#include "LoggingHost.h"
#include "WindowsApi.h"

namespace ui::win32 {

class Win32BootstrapHost : public LoggingHost {
 public:
  // owner: the window the boxes are modal to; may be null until it exists.
  explicit Win32BootstrapHost(HWND owner = nullptr) : Owner(owner) {}
  void SetOwner(HWND owner) { Owner = owner; }

  void Beep(unsigned type) override;

 protected:
  void ShowBox(std::u16string_view title, std::u16string_view text) override;

 private:
  HWND Owner;
};

}  // namespace ui::win32
