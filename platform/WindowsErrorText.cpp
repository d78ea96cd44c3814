/*
 * Turns a Windows error code into UTF-8 text through FormatMessageW, falling back to the code's
 * number when the system gives no text.
 */
#include "WindowsErrorText.h"

#include "Text.h"
#include "WindowsApi.h"

namespace platform {

std::string WindowsErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text(buffer, buffer + length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  // FormatMessageW returns 0 when it has no text, which leaves text empty.
  if (text.empty()) return "System error " + std::to_string(error);
  return ToUtf8(text);
}

}  // namespace platform
