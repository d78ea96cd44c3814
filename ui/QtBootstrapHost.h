// The bootstraps' seam as the programs use it: message boxes modal to the main
// window (mirrored to standard error), the toolkit's beep, and the platform's
// program start; file effects stay the real ones of BootstrapHost. GUI thread.
#pragma once

#include "BootstrapHost.h"

class QWidget;

namespace ui {

class QtBootstrapHost : public BootstrapHost {
 public:
  // owner: the window the boxes are modal to; not owned, may be null.
  explicit QtBootstrapHost(QWidget* owner) : Owner(owner) {}

  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  // Every beep type sounds the toolkit's one beep.
  void Beep(unsigned type) override;
  std::optional<std::u16string> StartProgram(std::u16string_view file,
                                             std::u16string_view parameters) override;

 private:
  QWidget* Owner;
};

}  // namespace ui
