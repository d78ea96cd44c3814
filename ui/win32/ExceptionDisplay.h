// The application's standard exception display on Windows: a modal box with
// the stop icon and an OK button, titled with the application's title (the
// executable's base name), mirrored to standard error like every box.
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui::win32 {

// The executable's base name: its file name without the last extension.
std::u16string ApplicationTitle();

// The message as the display shows it: a full stop is appended when the
// message ends in a character above "." (a letter or a digit, for instance).
std::u16string ExceptionDisplayText(std::u16string_view message);

// Shows the message in the standard exception display and returns when the
// box is closed.
void ShowException(std::u16string_view message);

// Runs action; an exception escaping it is shown in the standard exception
// display (a thrown object that is not a std::exception with an empty message)
// and not passed on.
void RunGuarded(const std::function<void()>& action);

}  // namespace ui::win32
