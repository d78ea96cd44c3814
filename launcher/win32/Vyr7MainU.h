// The launcher's main form on Windows: no working window. Created minimised
// under the executable's base name, it derives its folders and runs the
// bootstrap while being created, then closes itself when its one-shot timer
// fires, showing the error text first if the bootstrap left one. GUI thread
// only; the form owns its window, its timer and its context.
#pragma once

#include <string>
#include <vector>

#include "LauncherContext.h"
#include "Win32BootstrapHost.h"
#include "WindowsApi.h"

class TVyr7MainForm {
 public:
  // executablePath: the launcher's module file name, which selects its role;
  // parameters: its own command-line parameters; timerInterval: milliseconds
  // from the end of creation to the closing tick (5000 in the program).
  TVyr7MainForm(std::u16string executablePath, std::vector<std::u16string> parameters,
                unsigned timerInterval);
  ~TVyr7MainForm();
  TVyr7MainForm(const TVyr7MainForm&) = delete;
  TVyr7MainForm& operator=(const TVyr7MainForm&) = delete;

  // Shows the window minimised; the message loop then runs until it closes.
  void Show();
  HWND Handle() const { return FHandle; }
  const LauncherContext& Launcher() const { return FLauncher; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void FormCreate();
  void Timer1Timer();

  HWND FHandle = nullptr;
  unsigned FTimerInterval;
  std::u16string FErrorMessage;
  LauncherContext FLauncher;
  std::u16string FExecutablePath;
  std::vector<std::u16string> FParameters;
  ui::win32::Win32BootstrapHost FHost;
  bool FShown = false;
  // The tick came while the form was still being created (a box shown by
  // creation runs its own message loop); the form closes once it is shown.
  bool FCloseWhenShown = false;
};
