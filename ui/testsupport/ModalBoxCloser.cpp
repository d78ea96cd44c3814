/*
 * Polls every 5 ms for an active modal QMessageBox, records its title, text, icon and buttons in
 * Boxes, then closes it with OK.
 */
#include "ModalBoxCloser.h"

#include <QApplication>

namespace ui {

ModalBoxCloser::ModalBoxCloser() {
  Poll.setInterval(5);
  connect(&Poll, &QTimer::timeout, this, &ModalBoxCloser::CloseActiveBox);
  Poll.start();
}

void ModalBoxCloser::CloseActiveBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  Boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
  box->done(QMessageBox::Ok);
}

}  // namespace ui
