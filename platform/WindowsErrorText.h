// The system's text for a Windows error code, as the messages put it after
// their own words. Windows files only.
#pragma once

#include <string>

namespace platform {

// FormatMessageW's text as UTF-8, without its trailing blanks, line breaks and
// full stop; "System error <code>" when the system has none.
std::string WindowsErrorText(unsigned long error);

}  // namespace platform
