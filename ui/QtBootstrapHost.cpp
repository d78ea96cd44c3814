#include "QtBootstrapHost.h"

#include "Beep.h"
#include "MessageBox.h"
#include "ProgramStart.h"
#include "QtText.h"

namespace ui {

void QtBootstrapHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  ShowMessageBox(Owner, ToQString(title), ToQString(text));
}

void QtBootstrapHost::Beep(unsigned /*type*/) {
  ui::Beep();
}

std::optional<std::u16string> QtBootstrapHost::StartProgram(std::u16string_view file,
                                                            std::u16string_view parameters) {
  return platform::StartProgram(file, parameters);
}

}  // namespace ui
