/*
 * Starts a Qt program: records the invocation path, names the QApplication after the executable's
 * base name, then builds and shows the main window and runs the loop, with the factory and the
 * loop both run through RunGuarded.
 */
#include "ApplicationEntry.h"

#include <QApplication>
#include <QFileInfo>

#include "Environment.h"
#include "ExceptionDisplay.h"
#include "QtText.h"

namespace ui {

int RunApplication(int& argc, char** argv, const MainWindowFactory& createMainWindow) {
  platform::SetInvocationPath(argc > 0 ? argv[0] : "");
  QApplication application(argc, argv);
  application.setApplicationName(
      QFileInfo(ToQString(platform::ExecutablePath())).completeBaseName());
  return RunMainWindow(createMainWindow);
}

int RunMainWindow(const MainWindowFactory& createMainWindow) {
  std::unique_ptr<QWidget> mainWindow;
  RunGuarded([&] { mainWindow = createMainWindow(); });
  if (mainWindow) {
    mainWindow->show();
    RunGuarded([] { QApplication::exec(); });
  }
  return 0;
}

}  // namespace ui
