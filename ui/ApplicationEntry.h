// The program entry shared by both programs: initialise the application
// object, create the main window, run the message loop, and show whatever
// escapes in the standard exception display. The exit code is 0 in every case.
// Call from main() on the main thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace ui {

// Builds the main window; may throw. The window is shown by the entry.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Records argv[0] as the invocation path, creates the QApplication titled with
// the executable's base name (the name as invoked, without its last
// extension), then runs RunMainWindow.
int RunApplication(int& argc, char** argv, const MainWindowFactory& createMainWindow);

// With the application object in place: creates and shows the main window and
// runs the message loop until it closes. An exception (or another thrown
// object) from the factory is shown in the standard exception display, and no
// loop runs. Returns 0.
int RunMainWindow(const MainWindowFactory& createMainWindow);

}  // namespace ui
