/*
 * Runs the launcher's form under Qt. The constructor fixes the role from the executable name, then
 * runs the guarded creation handler. That handler logs the start, creates the folders, minimises
 * the form, arms the one-shot timer and runs the bootstrap. The tick shows any error text and
 * closes the form. A tick that comes before the form is visible is held in FCloseWhenShown until
 * showEvent.
 */
#include "Vyr7MainU.h"

#include <QTimer>

#include "ExceptionDisplay.h"
#include "LoggedStart.h"
#include "MessageBox.h"
#include "QtText.h"
#include "RunBootstrap.h"

namespace {

constexpr int kFormLeft = 0;
constexpr int kFormTop = 471;
constexpr int kFormClientWidth = 194;

}  // namespace

TVyr7MainForm::TVyr7MainForm(std::u16string executablePath, std::vector<std::u16string> parameters,
                             int timerInterval, QWidget* parent)
    : QWidget(parent),
      Timer1(new QTimer(this)),
      FExecutablePath(std::move(executablePath)),
      FParameters(std::move(parameters)),
      FHost(this) {
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(timerInterval);
  // Guarded so that an exception raised by the tick is shown, as one raised during creation is.
  connect(Timer1, &QTimer::timeout, this, [this] { ui::RunGuarded([this] { Timer1Timer(); }); });
  setGeometry(kFormLeft, kFormTop, kFormClientWidth, 0);

  // Set before FormCreate so the role fields stay filled even when creation raises before
  // DeriveLauncherContext returns.
  FLauncher.ExeFileName = ExecutableFileName(FExecutablePath);
  FLauncher.Role = SelectRole(FLauncher.ExeFileName);

  // As the framework's form-creation handler does: an exception ends the
  // creation handler, is shown, and creation completes.
  ui::RunGuarded([this] { FormCreate(); });
}

void TVyr7MainForm::FormCreate() {
  FLauncher = DeriveLauncherContext(FExecutablePath);
  setWindowTitle(ui::ToQString(FLauncher.BaseName));
  RunLoggedStart(FHost, DescribeLauncherStart(FLauncher, FExecutablePath, FParameters), [this] {
    const bool foldersUsable = CreateLauncherFolders(FLauncher, FHost, FErrorMessage);
    setWindowState(Qt::WindowMinimized);
    // Armed before the bootstrap so the form still closes when the bootstrap raises; with a 1 ms
    // interval the tick can come while a box opened during creation is still running its own loop.
    Timer1->start();
    // With unusable folders the bootstrap is skipped, and the error text waits for the tick.
    if (foldersUsable) RunBootstrap(FLauncher, FParameters, FHost, FErrorMessage);
    return ErrorBoxText(FErrorMessage);
  });
}

void TVyr7MainForm::Timer1Timer() {
  Timer1->stop();
  // A tick during creation finds the form not yet shown, so closing is put off to showEvent.
  if (!isVisible()) {
    FCloseWhenShown = true;
    return;
  }
  if (IsShownErrorMessage(FErrorMessage)) {
    ui::ShowMessageBox(this, ui::ToQString(kLauncherErrorTitle), ui::ToQString(FErrorMessage));
  }
  close();
}

void TVyr7MainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FCloseWhenShown) {
    FCloseWhenShown = false;
    // Queued with zero delay rather than called, so the close runs after the show event has
    // finished.
    QTimer::singleShot(0, this, [this] { ui::RunGuarded([this] { Timer1Timer(); }); });
  }
}
