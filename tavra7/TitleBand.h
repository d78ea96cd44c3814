// The two widgets of the window's title band: the title label drawn as
// recessed text, and the drag band under it that moves the frameless window.
// GUI thread only; both are owned by their parent widget.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>
#include <QWidget>

// A label whose centred text is drawn recessed: a light copy one pixel down
// and right, the text itself in TextColour on top.
class TRecessedLabel : public QLabel {
 public:
  TRecessedLabel(const QString& text, QColor textColour, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor TextColour;
};

// Pressing the mouse on the band and dragging moves the top-level window.
class TDragBand : public QWidget {
 public:
  explicit TDragBand(QWidget* parent) : QWidget(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint GrabOffset;  // from the window's top-left corner to the press point
};
