/*
 * Sounds the toolkit beep except on the offscreen platform.
 */
#include "Beep.h"

#include <QApplication>
#include <QGuiApplication>

namespace ui {

void Beep() {
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  QApplication::beep();
}

}  // namespace ui
