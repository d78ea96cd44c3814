// The bootstraps' seam as the Qt programs use it: message boxes modal to the
// main window (mirrored to standard error) and the toolkit's beep; the file
// effects, the program start and the start log are LoggingHost's. GUI thread.
#pragma once

#include "LoggingHost.h"

class QWidget;

namespace ui {

class QtBootstrapHost : public LoggingHost {
 public:
  // owner: the window the boxes are modal to; not owned, may be null.
  explicit QtBootstrapHost(QWidget* owner) : Owner(owner) {}

  // Every beep type sounds the toolkit's one beep.
  void Beep(unsigned type) override;

 protected:
  void ShowBox(std::u16string_view title, std::u16string_view text) override;

 private:
  QWidget* Owner;
};

}  // namespace ui
