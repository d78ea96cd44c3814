// TTavra7MainF on Windows: the one window of Tavra7 built from Win32 controls,
// in which the user picks the loader's mode, hour and interface language, or
// which takes them from the command line and runs unattended. The window owns
// its controls, its font, its brush and its timer; it reads settings through
// StartSettings and hands the choice to RunLoader. GUI thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoaderParameters.h"
#include "RunLoader.h"
#include "Win32BootstrapHost.h"
#include "WindowsApi.h"

class BootstrapHost;

struct Tavra7Launch {
  std::u16string ExecutablePath;           // the full path the program runs as
  std::vector<std::u16string> Parameters;  // the program's own command-line arguments
  unsigned TimerIntervalMs = 1000;         // interval of Timer1
  BootstrapHost* Host = nullptr;           // not owned; null: the window's Win32 host
};

class TTavra7MainF {
 public:
  explicit TTavra7MainF(Tavra7Launch launch);
  ~TTavra7MainF();
  TTavra7MainF(const TTavra7MainF&) = delete;
  TTavra7MainF& operator=(const TTavra7MainF&) = delete;

  // Shows the window; its first activation follows from the message loop.
  void Show();
  HWND Handle() const { return FHandle; }
  // The control of that name in the control table, or null.
  HWND Control(std::u16string_view name) const;

  void FormCreate();
  // The first activation: applies the command line, moves the window beside
  // the task bar and, with parameters, enables the timer.
  void FormActivate();
  void PlaceAtTaskBar();
  // Gives the captioned controls the texts of the selected language and lines
  // the hour rows up behind the labels before them.
  void RG_lgClick();
  void Ok_BtnClick();
  void Cancel_BtnClick();
  // First tick: runs the bootstrap; the next tick closes the window.
  void Timer1Timer();

  LoaderChoice CurrentChoice() const;
  LoaderContext CurrentContext() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  int Scaled(int designPixels) const;
  HFONT CreateFormFont() const;
  // Scales the window and its controls from the design's 96 dots per inch to
  // dpi, the window's frame to frame.
  void ScaleTo(unsigned dpi, const RECT& frame);
  HWND AddControl(const char16_t* name, const wchar_t* windowClass, const std::u16string& text,
                  DWORD style, int left, int top, int width, int height, HWND parent = nullptr);
  HWND AddLabel(const char16_t* name, const std::u16string& text, int left, int top);
  HWND AddHourList(const char16_t* name, int first, int last, int left, int top);
  void SetCaption(std::u16string_view name, std::u16string_view text);
  void FitLabel(HWND label);
  void MoveBehind(HWND control, HWND before);
  void PaintTitle(HDC dc);
  int LanguageIndex() const;
  int CheckedMode() const;
  void ApplyCommandLine();
  std::u16string ListText(HWND list) const;
  void StartTimer();
  void StopTimer();

  LoaderContext FContext;  // from the settings read at creation
  bool FStartPending = false;
  Tavra7Launch Launch;
  std::unique_ptr<ui::win32::Win32BootstrapHost> OwnHost;
  double Scale = 1.0;
  bool Activated = false;
  bool TimerActive = false;
  HWND FHandle = nullptr;
  HFONT Font = nullptr;
  HBRUSH Background = nullptr;
  std::u16string TitleText;
  std::map<std::u16string, HWND, std::less<>> Controls;  // by the names of the control table
  struct DesignPlace {
    HWND Control;
    int Left, Top, Width, Height;  // at 96 dots per inch
  };
  std::vector<DesignPlace> DesignPlaces;
  std::array<HWND, 6> RadioButtons{};
  std::array<HWND, 4> RG_lgItems{};
  HWND Label2 = nullptr, Label21 = nullptr, Label3 = nullptr, Label31 = nullptr;
  HWND Label5 = nullptr, Label51 = nullptr;
  HWND ComboBox2 = nullptr, ComboBox3 = nullptr, ComboBox5 = nullptr;
};
