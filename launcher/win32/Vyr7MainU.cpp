/*
 * Builds the launcher's form from plain Win32 calls. The constructor registers the window class
 * once, creates the window, stores this in GWLP_USERDATA and installs WindowProc, then runs the
 * guarded creation handler. FormCreate derives the context, sets the caption, and inside the
 * logged start creates the folders, arms kTimer1 and runs the bootstrap. WindowProc routes
 * WM_TIMER for kTimer1, and kCloseWhenShown posted by Show, to Timer1Timer. Timer1Timer destroys
 * the window, and WM_DESTROY then clears FHandle and ends the message loop.
 */
#include "Vyr7MainU.h"

#include <stdexcept>

#include "ExceptionDisplay.h"
#include "LoggedStart.h"
#include "MessageBox.h"
#include "RunBootstrap.h"
#include "WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"TVyr7MainForm";
constexpr UINT_PTR kTimer1 = 1;
// Private message that Show posts when the tick came before the window was shown; WindowProc
// treats it as the tick.
constexpr UINT kCloseWhenShown = WM_APP + 1;
constexpr int kFormLeft = 0;
constexpr int kFormTop = 471;
constexpr int kFormClientWidth = 194;

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // DefWindowProcW serves the messages sent inside CreateWindowExW; WindowProc is swapped in
    // only once the handle exists.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

TVyr7MainForm::TVyr7MainForm(std::u16string executablePath, std::vector<std::u16string> parameters,
                             unsigned timerInterval)
    : FTimerInterval(timerInterval),
      FExecutablePath(std::move(executablePath)),
      FParameters(std::move(parameters)) {
  RegisterFormClass();
  // Top and bottom are both kFormTop, so after AdjustWindowRectEx the client area is
  // kFormClientWidth wide and zero high.
  RECT frame{kFormLeft, kFormTop, kFormLeft + kFormClientWidth, kFormTop};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  FHandle = CreateWindowExW(0, kClassName, L"", WS_OVERLAPPEDWINDOW, kFormLeft, kFormTop,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (FHandle == nullptr) throw std::runtime_error("The launcher's window cannot be created");
  // USERDATA is set before WNDPROC so that WindowProc finds the form on the first message it gets.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  FHost.SetOwner(FHandle);
  FLauncher.ExeFileName = ExecutableFileName(FExecutablePath);
  FLauncher.Role = SelectRole(FLauncher.ExeFileName);
  // As the framework's form-creation handler does: an exception ends the
  // creation handler, is shown, and creation completes.
  ui::win32::RunGuarded([this] { FormCreate(); });
}

TVyr7MainForm::~TVyr7MainForm() {
  if (FHandle != nullptr) {
    // Cleared first so that messages sent while destroying, WM_DESTROY among them, go to
    // DefWindowProcW and post no quit.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
}

void TVyr7MainForm::FormCreate() {
  FLauncher = DeriveLauncherContext(FExecutablePath);
  SetWindowTextW(FHandle, ui::win32::Wide(FLauncher.BaseName).c_str());
  RunLoggedStart(FHost, DescribeLauncherStart(FLauncher, FExecutablePath, FParameters), [this] {
    const bool foldersUsable = CreateLauncherFolders(FLauncher, FHost, FErrorMessage);
    // Armed before the bootstrap so the form still closes when the bootstrap raises.
    SetTimer(FHandle, kTimer1, FTimerInterval, nullptr);
    if (foldersUsable) RunBootstrap(FLauncher, FParameters, FHost, FErrorMessage);
    return ErrorBoxText(FErrorMessage);
  });
}

void TVyr7MainForm::Show() {
  ShowWindow(FHandle, SW_SHOWMINIMIZED);
  FShown = true;
  // A tick from creation is replayed through the queue, so it runs from the message loop after the
  // window is shown.
  if (FCloseWhenShown) {
    FCloseWhenShown = false;
    PostMessageW(FHandle, kCloseWhenShown, 0, 0);
  }
}

void TVyr7MainForm::Timer1Timer() {
  // Killed at once so the timer fires only once; WM_TIMER would otherwise repeat every interval.
  KillTimer(FHandle, kTimer1);
  if (!FShown) {
    FCloseWhenShown = true;
    return;
  }
  if (IsShownErrorMessage(FErrorMessage)) {
    ui::win32::ShowMessageBox(FHandle, kLauncherErrorTitle, FErrorMessage);
  }
  // Sends WM_DESTROY, which posts the quit that ends main's message loop.
  DestroyWindow(FHandle);
}

LRESULT CALLBACK TVyr7MainForm::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  auto* form = reinterpret_cast<TVyr7MainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form != nullptr) {
    switch (message) {
      case WM_TIMER:
        // Other timer ids fall through to DefWindowProcW.
        if (wParam != kTimer1) break;
        [[fallthrough]];
      case kCloseWhenShown:
        ui::win32::RunGuarded([form] { form->Timer1Timer(); });
        return 0;
      case WM_DESTROY:
        // Cleared so that the destructor does not destroy the window a second time.
        form->FHandle = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
