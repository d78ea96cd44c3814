#include "MessageBox.h"

#include <cstdio>
#include <string>

#include "Text.h"
#include "WideText.h"

namespace ui::win32 {

void MirrorToStandardError(std::u16string_view title, std::u16string_view text) {
  // Raw UTF-8 bytes ending in "\n", written to the handle itself: the
  // console's wide output reaches no redirected file, and the C runtime's
  // text-mode stderr would turn the line end into CR LF.
  const std::string line =
      platform::ToUtf8(std::u16string(title) + u": " + std::u16string(text)) + "\n";
  std::fflush(stderr);
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ShowMessageBox(HWND owner, std::u16string_view title, std::u16string_view text, UINT icon) {
  MirrorToStandardError(title, text);
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | icon);
}

}  // namespace ui::win32
