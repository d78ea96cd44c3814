/*
 * Routes LoggingHost's boxes to modal Qt message boxes owned by Owner, and every beep type to
 * ui::Beep.
 */
#include "QtBootstrapHost.h"

#include "Beep.h"
#include "MessageBox.h"
#include "QtText.h"

namespace ui {

void QtBootstrapHost::ShowBox(std::u16string_view title, std::u16string_view text) {
  ShowMessageBox(Owner, ToQString(title), ToQString(text));
}

void QtBootstrapHost::Beep(unsigned /*type*/) {
  ui::Beep();
}

}  // namespace ui
