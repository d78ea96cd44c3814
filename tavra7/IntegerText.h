// Reading integers from texts of the settings file and the command line, the
// two ways the window does it. Pure functions.
#pragma once

#include <string_view>

// The leading decimal integer: optional leading blanks, an optional sign, then
// digits; whatever follows is ignored. 0 when the text does not begin with a
// number. Values beyond the int range saturate at its ends.
int LeadingInteger(std::u16string_view text);

// The whole text as a decimal integer (optional leading blanks and sign, then
// only digits, within the int range). Raises platform::PlatformError
// "'<text>' is not a valid integer value" otherwise.
int StrictInteger(std::u16string_view text);
