/*
 * Shows modal message boxes after first writing each one to standard error as a flushed UTF-8
 * line.
 */
#include "MessageBox.h"

#include <QByteArray>
#include <cstdio>

namespace ui {

void MirrorToStandardError(const QString& title, const QString& text) {
  // Newlines inside text stay as they are, so a multi-line text spans several lines.
  const QByteArray line = (title + QStringLiteral(": ") + text + u'\n').toUtf8();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

void ShowMessageBox(QWidget* owner, const QString& title, const QString& text,
                    QMessageBox::Icon icon) {
  MirrorToStandardError(title, text);
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace ui
