// Tavra7: the window in which the loader's mode, hour and language are picked.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "ApplicationEntry.h"
#include "Environment.h"
#include "Tavra7MainU.h"

int main(int argc, char** argv) {
  return ui::RunApplication(argc, argv, [] {
    // Desktops match the window to its menu entry by the entry's name and,
    // on X11, by the window class: the application name, "Tavra7"
    // (StartupWMClass of packaging/vyr-tavra7.desktop.in).
    QGuiApplication::setDesktopFileName(QStringLiteral("vyr-tavra7"));
    Tavra7Launch launch;
    launch.ExecutablePath = platform::ExecutablePath();
    launch.Parameters = QCoreApplication::arguments().mid(1);
    return std::make_unique<TTavra7MainF>(std::move(launch));
  });
}
