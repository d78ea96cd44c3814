// The bootstraps' seam as the Windows programs use it: MessageBoxW boxes modal
// to the main window (mirrored to standard error), MessageBeep, and the
// shell's program start; file effects stay the real ones of BootstrapHost.
// GUI thread.
#pragma once

#include "BootstrapHost.h"
#include "WindowsApi.h"

namespace ui::win32 {

class Win32BootstrapHost : public BootstrapHost {
 public:
  // owner: the window the boxes are modal to; may be null until it exists.
  explicit Win32BootstrapHost(HWND owner = nullptr) : Owner(owner) {}
  void SetOwner(HWND owner) { Owner = owner; }

  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  void Beep(unsigned type) override;
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) override;

 private:
  HWND Owner;
};

}  // namespace ui::win32
