/*
 * Paints the title label as recessed text and lets the drag band move the frameless window. The
 * label ignores the mouse, so a left press lands on the band, which stores the offset from the
 * window to the press point; each later move with the left button held places the window at the
 * pointer minus that offset.
 */
#include "TitleBand.h"

#include <QMouseEvent>
#include <QPainter>

TRecessedLabel::TRecessedLabel(const QString& text, QColor textColour, QWidget* parent)
    : QLabel(text, parent), TextColour(textColour) {
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_TranslucentBackground);
  // Presses go through to the drag band below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRecessedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setFont(font());
  // The white copy is drawn first so that the text in TextColour, drawn second, covers all of it
  // except the edge shifted one pixel down and right.
  painter.setPen(QColor(Qt::white));
  painter.drawText(rect().translated(1, 1), static_cast<int>(alignment()), text());
  painter.setPen(TextColour);
  painter.drawText(rect(), static_cast<int>(alignment()), text());
}

void TDragBand::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Measured from the frame's top-left, the point that move() sets, so the window keeps its place
  // under the pointer instead of jumping by the frame's size.
  GrabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
  event->accept();
}

void TDragBand::mouseMoveEvent(QMouseEvent* event) {
  // buttons() gives the buttons held during the move; button() is only set for the press itself.
  if (!(event->buttons() & Qt::LeftButton)) return;
  window()->move(event->globalPosition().toPoint() - GrabOffset);
  event->accept();
}
