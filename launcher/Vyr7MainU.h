// The launcher's main form: no working window. Created minimised under the
// executable's base name, it derives its folders and runs the bootstrap while
// being created, then closes itself when its one-shot timer fires, showing the
// error text first if the bootstrap left one. GUI thread only; the form owns
// its timer and its context.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "LauncherContext.h"
#include "QtBootstrapHost.h"

class QTimer;

class TVyr7MainForm : public QWidget {
  Q_OBJECT

 public:
  // executablePath: the launcher's path as invoked, which selects its role;
  // parameters: its own command-line parameters; timerInterval: milliseconds
  // from the end of creation to the closing tick (5000 in the program).
  TVyr7MainForm(std::u16string executablePath, std::vector<std::u16string> parameters,
                int timerInterval, QWidget* parent = nullptr);

  const LauncherContext& Launcher() const { return FLauncher; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void Timer1Timer();

  QTimer* Timer1;
  std::u16string FErrorMessage;
  LauncherContext FLauncher;
  std::u16string FExecutablePath;
  std::vector<std::u16string> FParameters;
  ui::QtBootstrapHost FHost;
  // The tick came while the form was still being created (a box shown by
  // creation runs its own message loop); the form closes once it is shown.
  bool FCloseWhenShown = false;
};
