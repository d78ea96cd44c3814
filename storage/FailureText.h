// The handle's error texts ("Error File <file> ( <n> )", a line feed, the
// library call and the reason; see Bdbenvl.h) as administrators read them:
// the file and the system's reason on one line, without the status number and
// the call. Pure function.
#pragma once

#include <string>
#include <string_view>

// "<file>: <reason>" from an error text of the handle's form; a text of
// another form is given whole, its lines joined by a blank.
std::u16string FailureText(std::u16string_view errorText);
