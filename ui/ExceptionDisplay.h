// The application's standard exception display: a modal box with the stop icon
// and an OK button, titled with the application's title (the executable's base
// name), mirrored to standard error like every box. GUI thread only.
#pragma once

#include <QString>
#include <functional>

namespace ui {

// The message as the display shows it: a full stop is appended when the
// message ends in a character above "." (a letter or a digit, for instance).
QString ExceptionDisplayText(const QString& message);

// Shows the message in the standard exception display and returns when the box
// is closed.
void ShowException(const QString& message);

// Runs action; an exception escaping it is shown in the standard exception
// display (a thrown object that is not a std::exception with an empty message)
// and not passed on. Event handlers run through this, so an error in a click or
// a timer tick is shown and the program goes on running.
void RunGuarded(const std::function<void()>& action);

}  // namespace ui
