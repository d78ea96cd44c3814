// For tests of windows that show modal message boxes: while an object of this
// class lives, every QMessageBox that becomes the active modal widget is
// recorded and closed with its OK button, so no test waits for a user. GUI
// thread only; needs a running event loop (QTRY_* macros or a nested exec).
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

namespace ui {

struct ShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon;
  QMessageBox::StandardButtons Buttons;
};

class ModalBoxCloser : public QObject {
 public:
  ModalBoxCloser();

  const std::vector<ShownBox>& Shown() const { return Boxes; }

 private:
  void CloseActiveBox();

  QTimer Poll;
  std::vector<ShownBox> Boxes;
};

}  // namespace ui
