// The modal message box of both programs: OK button only, no icon, the given
// title. Every box is also written to standard error as one line
// "<title>: <text>", so unattended runs and tests can read what was shown.
// GUI thread only.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace ui {

// Writes "<title>: <text>" and a line end to standard error (UTF-8), flushed.
void MirrorToStandardError(const QString& title, const QString& text);

// Mirrors the box to standard error, then shows it modal to owner (or to the
// application when owner is null) and returns when it is closed.
void ShowMessageBox(QWidget* owner, const QString& title, const QString& text,
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

}  // namespace ui
