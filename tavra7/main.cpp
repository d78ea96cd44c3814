// Tavra7: the window in which the loader's mode, hour and language are picked.
#include <QCoreApplication>
#include <memory>

#include "ApplicationEntry.h"
#include "Environment.h"
#include "Tavra7MainU.h"

int main(int argc, char** argv) {
  return ui::RunApplication(argc, argv, [] {
    Tavra7Launch launch;
    launch.ExecutablePath = platform::ExecutablePath();
    launch.Parameters = QCoreApplication::arguments().mid(1);
    return std::make_unique<TTavra7MainF>(std::move(launch));
  });
}
