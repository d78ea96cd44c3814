// UTF-16 texts of the system as the wide Windows API takes them: wchar_t is
// 16 bits there, so the conversion copies code units one for one.
#pragma once

#include <string>
#include <string_view>

namespace ui::win32 {

inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace ui::win32
