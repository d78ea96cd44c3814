/*
 * Shows errors in a critical message box titled with the application name; RunGuarded routes any
 * escaping exception there.
 */
#include "ExceptionDisplay.h"

#include <QCoreApplication>
#include <exception>

#include "MessageBox.h"

namespace ui {

QString ExceptionDisplayText(const QString& message) {
  // Compares the last code unit: "Disk full" becomes "Disk full.", while "Done.", "(x)" and an
  // empty message stay as they are.
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

void ShowException(const QString& message) {
  ShowMessageBox(nullptr, QCoreApplication::applicationName(), ExceptionDisplayText(message),
                 QMessageBox::Critical);
}

void RunGuarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ShowException(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowException(QString());
  }
}

}  // namespace ui
