#include "MessageBox.h"

#include <cstdio>
#include <string>

#include "Text.h"
#include "WideText.h"

namespace ui::win32 {

void MirrorToStandardError(std::u16string_view title, std::u16string_view text) {
  // UTF-8 bytes: the console's wide output reaches no redirected file.
  const std::string line =
      platform::ToUtf8(std::u16string(title) + u": " + std::u16string(text)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ShowMessageBox(HWND owner, std::u16string_view title, std::u16string_view text, UINT icon) {
  MirrorToStandardError(title, text);
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | icon);
}

}  // namespace ui::win32
