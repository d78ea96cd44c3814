// The modal message box of both programs on Windows: MessageBoxW with an OK
// button, no icon unless asked, the given title. Every box is also written to
// standard error as one UTF-8 line "<title>: <text>", so unattended runs and
// tests can read what was shown. GUI thread only.
#pragma once

#include <string_view>

#include "WindowsApi.h"

namespace ui::win32 {

// Writes "<title>: <text>" and "\n" to standard error as raw UTF-8 bytes.
void MirrorToStandardError(std::u16string_view title, std::u16string_view text);

// Mirrors the box to standard error, then shows it modal to owner (may be
// null) and returns when it is closed. icon: 0 or an MB_ICON* flag.
void ShowMessageBox(HWND owner, std::u16string_view title, std::u16string_view text, UINT icon = 0);

}  // namespace ui::win32
