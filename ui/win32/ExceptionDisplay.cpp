/*
 * Builds the Windows exception display: the title comes from the executable's file name and the
 * message may get a full stop appended. It is shown through ShowMessageBox with the stop icon, and
 * RunGuarded routes any escaping exception into that box.
 */
#include "ExceptionDisplay.h"

#include <exception>

#include "Environment.h"
#include "MessageBox.h"
#include "Text.h"

namespace ui::win32 {

std::u16string ApplicationTitle() {
  const std::u16string path = platform::ExecutablePath();
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  // dot > 0 keeps a name whose only dot leads it, so ".exe" stays whole, while "app.v2.exe"
  // becomes "app.v2".
  if (dot != std::u16string::npos && dot > 0) name.erase(dot);
  return name;
}

std::u16string ExceptionDisplayText(std::u16string_view message) {
  std::u16string text(message);
  // Only the last UTF-16 unit is compared: "a" gains a full stop, while "!" and "." do not.
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

void ShowException(std::u16string_view message) {
  ShowMessageBox(nullptr, ApplicationTitle(), ExceptionDisplayText(message), MB_ICONSTOP);
}

void RunGuarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ShowException(platform::FromUtf8(error.what()));
  } catch (...) {
    ShowException(u"");
  }
}

}  // namespace ui::win32
