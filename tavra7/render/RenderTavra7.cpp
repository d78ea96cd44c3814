// Renders the Tavra7 window in each of its four interface languages into
// "tavra7-<code>.png" in the folder given as the only argument, for a look at
// the layout with the real fonts (run it under a display, e.g. xvfb-run).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "Languages.h"
#include "QtText.h"
#include "Tavra7MainU.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const QDir output(QString::fromLocal8Bit(argv[1]));
  if (!output.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  for (int language = 0; language < 4; ++language) {
    Tavra7Launch launch;
    // No settings file lies there, so the window starts from the defaults.
    launch.ExecutablePath = ui::ToU16(output.absoluteFilePath(QStringLiteral("Tavra7")));
    TTavra7MainF window(launch);
    window.show();
    window.findChild<QAbstractButton*>(QStringLiteral("RG_lgItem%1").arg(language))->click();
    QApplication::processEvents();
    const QString file = output.absoluteFilePath(
        QStringLiteral("tavra7-%1.png").arg(ui::ToQString(LanguageCode(language))));
    if (!window.grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
  }
  return 0;
}
