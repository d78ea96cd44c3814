/*
 * Builds the Tavra7 form as a borderless Win32 popup whose labels, mode buttons, hour lists,
 * language group and OK/Cancel buttons are sized from 96-dpi design units times Scale. The
 * constructor registers the class, creates the window, adds the controls and then runs FormCreate,
 * which applies the saved settings and marks a start as pending. The first Show posts kActivate;
 * FormActivate then applies the command line, moves the window beside the task bar and, when
 * parameters were given, starts the timer. The first tick runs the loader through RunLoggedStart
 * and a later tick closes the window. A language click or hour pick re-captions the controls and
 * lines the rows up; WM_DPICHANGED rescales every control from its recorded design place, and
 * WindowProc reaches OnMessage through the form pointer kept in the window's user data.
 */
#include "Tavra7MainU.h"

#include <cmath>
#include <stdexcept>

#include "Captions.h"
#include "Choices.h"
#include "ExceptionDisplay.h"
#include "IntegerText.h"
#include "Languages.h"
#include "LoggedStart.h"
#include "StartSettings.h"
#include "WideText.h"
#include "WorkArea.h"

namespace {

using ui::win32::Wide;

// Registered once per process by RegisterFormClass and used again by CreateWindowExW.
constexpr wchar_t kClassName[] = L"TTavra7MainF";
// All design sizes below are pixels at this density; Scale turns them into screen pixels.
constexpr int kDesignDpi = 96;
constexpr COLORREF kBackground = RGB(170, 203, 226);
constexpr COLORREF kTitleText = RGB(43, 68, 101);
constexpr int kDesignWidth = 501;
constexpr int kDesignHeight = 283;
// The top band both carries the painted title and drags the window through WM_NCHITTEST.
constexpr int kTitleBandHeight = 31;
constexpr int kTitleWidth = 410;
constexpr UINT_PTR kTimer1 = 1;
// Private message that the first Show posts, so FormActivate runs from the message loop once the
// window is on screen.
constexpr UINT kActivate = WM_APP + 1;
// Command ids: modes 100 to 105, languages 200 to 203; all three hour lists share 300, so one
// WM_COMMAND branch serves them.
constexpr int kFirstModeId = 100;
constexpr int kFirstLanguageId = 200;
constexpr int kHourListId = 300;

// The static's initializer runs once, so only the first procedure passed is registered and later
// calls do nothing.
void RegisterFormClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

int Width(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  return rect.right - rect.left;
}

// The control's position in its parent's client area.
POINT Position(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT topLeft{rect.left, rect.top};
  ScreenToClient(GetParent(control), &topLeft);
  return topLeft;
}

// Changes only the position: no resize, no z-order change, no activation.
void MoveTo(HWND control, int left, int top) {
  SetWindowPos(control, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Scale follows the screen's vertical dots per inch, e.g. 144 gives 1.5. This object travels to
// WindowProc as the creation parameter, which stores it at WM_NCCREATE, so the creation messages
// that follow already reach OnMessage.
TTavra7MainF::TTavra7MainF(Tavra7Launch launch) : Launch(std::move(launch)) {
  RegisterFormClass(&WindowProc);
  const HDC screen = GetDC(nullptr);
  Scale = static_cast<double>(GetDeviceCaps(screen, LOGPIXELSY)) / kDesignDpi;
  ReleaseDC(nullptr, screen);
  Background = CreateSolidBrush(kBackground);
  Font = CreateFormFont();
  // Children are not clipped from the window's background: the language group
  // box draws its frame and caption only, the background fills its inside.
  FHandle =
      CreateWindowExW(0, kClassName, L"Tavra7MainF", WS_POPUP, 0, 0, Scaled(kDesignWidth),
                      Scaled(kDesignHeight), nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (FHandle == nullptr) throw std::runtime_error("The window of Tavra7 cannot be created");
  // Without a host from the launch, the window makes and owns one that is bound to its own handle.
  if (Launch.Host == nullptr) {
    OwnHost = std::make_unique<ui::win32::Win32BootstrapHost>(FHandle);
    Launch.Host = OwnHost.get();
  }
  // FormCreate writes to the controls, so it has to come after CreateControls.
  CreateControls();
  FormCreate();
}

// Clearing the stored pointer first makes WindowProc pass the messages that DestroyWindow sends to
// DefWindowProcW instead of this object; FHandle is already null when the window was destroyed
// earlier.
TTavra7MainF::~TTavra7MainF() {
  if (FHandle != nullptr) {
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  // The font and brush are deleted only after the window that used them is gone.
  DeleteObject(Font);
  DeleteObject(Background);
}

// Rounds to the nearest pixel: 85 × 1.5 = 127.5 gives 128, and 13 × 1.5 = 19.5 gives 20.
int TTavra7MainF::Scaled(int designPixels) const {
  return static_cast<int>(std::lround(designPixels * Scale));
}

HFONT TTavra7MainF::CreateFormFont() const {
  // A negative height asks GDI for that character height, 13 design pixels, not a cell height.
  return CreateFontW(-Scaled(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"Arial");
}

// Each control is placed from its recorded design rectangle, not from its current one, so rounding
// never adds up: going 96 to 144 to 96 dpi puts OK back at 320, 250 with size 85 by 25.
void TTavra7MainF::ScaleTo(unsigned dpi, const RECT& frame) {
  Scale = static_cast<double>(dpi) / kDesignDpi;
  const HFONT old = Font;
  // The new font is made before the old one is deleted, since the controls keep drawing with the
  // old font until WM_SETFONT.
  Font = CreateFormFont();
  // Drawing stays off through all the moves; RG_lgClick turns it back on and redraws once.
  SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
  SetWindowPos(FHandle, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const DesignPlace& place : DesignPlaces) {
    SendMessageW(place.Control, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    SetWindowPos(place.Control, nullptr, Scaled(place.Left), Scaled(place.Top), Scaled(place.Width),
                 Scaled(place.Height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  DeleteObject(old);
  RG_lgClick();  // fits the labels to the new font, lines the rows up, draws
}

// Ids come from a counter shared by every instance, starting at 1000, and callers that need a
// known id replace it. The name and design rectangle are recorded for Control, SetCaption and
// ScaleTo.
HWND TTavra7MainF::AddControl(const char16_t* name, const wchar_t* windowClass,
                              const std::u16string& text, DWORD style, int left, int top, int width,
                              int height, HWND parent) {
  static int nextId = 1000;
  const HWND control = CreateWindowExW(
      0, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, Scaled(left), Scaled(top),
      Scaled(width), Scaled(height), parent != nullptr ? parent : FHandle,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  Controls.emplace(name, control);
  DesignPlaces.push_back({control, left, top, width, height});
  return control;
}

// A label starts at 1 by 16 design pixels; FitLabel then sizes it to its text in the current font.
HWND TTavra7MainF::AddLabel(const char16_t* name, const std::u16string& text, int left, int top) {
  const HWND label = AddControl(name, L"STATIC", text, SS_LEFT | SS_NOPREFIX, left, top, 1, 16);
  FitLabel(label);
  return label;
}

// Adds one entry per hour from first to last and selects the first. The shared id lets WM_COMMAND
// send any list's CBN_SELCHANGE to RG_lgClick.
HWND TTavra7MainF::AddHourList(const char16_t* name, int first, int last, int left, int top) {
  // The height of a drop-down list is that of its open list.
  const HWND list = AddControl(name, L"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                               left, top, 40, 21 + 24 * 16);
  for (int hour = first; hour <= last; ++hour) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(hour).c_str()));
  }
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  SetWindowLongPtrW(list, GWLP_ID, kHourListId);
  return list;
}

// Measures the label's text with the form font and gives the label exactly that size, keeping its
// position; MoveBehind depends on these widths.
void TTavra7MainF::FitLabel(HWND label) {
  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(label, text.data(), length + 1);
  const HDC dc = GetDC(label);
  const HGDIOBJ old = SelectObject(dc, Font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), length, &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TTavra7MainF::CreateControls() {
  // The title is painted on the band rather than held by a control, so its text is kept here for
  // PaintTitle.
  TitleText = u"Загрузкa БД";
  Controls.emplace(u"RzLabel1", nullptr);  // painted by the window on its drag band

  AddLabel(u"Label6", u"     Режим", 1, 37);
  constexpr std::array<int, 6> kModeTops = {56, 80, 108, 136, 164, 192};
  for (int mode = 0; mode < 6; ++mode) {
    // Names run from RadioButton0 to RadioButton5; substr(11) drops the 11 letters of
    // "RadioButton" and leaves the digit as the caption.
    const std::u16string name =
        u"RadioButton" + std::u16string(1, static_cast<char16_t>(u'0' + mode));
    RadioButtons[mode] = AddControl(name.c_str(), L"BUTTON", name.substr(11),
                                    BS_AUTORADIOBUTTON | (mode == 0 ? WS_GROUP | WS_TABSTOP : 0), 8,
                                    kModeTops[mode], 36, 17);
    SetWindowLongPtrW(RadioButtons[mode], GWLP_ID, kFirstModeId + mode);
  }
  SendMessageW(RadioButtons[0], BM_SETCHECK, BST_CHECKED, 0);

  const HWND label0 = AddLabel(u"Label0", u"Открыть", 50, 57);
  // WS_GROUP on Label0 starts a new group, so the automatic mode buttons form a group of their
  // own.
  SetWindowLongPtrW(label0, GWL_STYLE, GetWindowLongPtrW(label0, GWL_STYLE) | WS_GROUP);
  AddLabel(u"Label1", u"загрузить и выйти", 50, 81);
  Label2 = AddLabel(u"Label2", u"выполнять через ", 50, 109);
  // These list positions are only a start: RG_lgClick puts each list right behind its label.
  ComboBox2 = AddHourList(u"ComboBox2", 1, kEveryHoursItemCount, 172, 106);
  Label21 = AddLabel(u"Label21", u" часов", 212, 109);
  Label3 = AddLabel(u"Label3", u"Выполнять ежедневно в", 50, 137);
  ComboBox3 = AddHourList(u"ComboBox3", 0, kDayHourItemCount - 1, 212, 134);
  Label31 = AddLabel(u"Label31", u" часов", 250, 137);
  AddLabel(u"Label4", u"загрузить и выключить компьютер", 50, 165);
  Label5 = AddLabel(u"Label5", u"Выполнить в", 50, 193);
  ComboBox5 = AddHourList(u"ComboBox5", 0, kDayHourItemCount - 1, 132, 190);
  Label51 = AddLabel(u"Label51", u" часов и выключить компьютер", 176, 193);

  AddControl(u"RG_lg", L"BUTTON", u"     Язык интерфейса ", BS_GROUPBOX, 1, 231, 316, 47);
  const std::array<std::u16string, 4> items = {u"Qazaq", u"Қазақ", u"English", u"Русский"};
  // (316 − 8 − 4) / 4 = 76 design pixels per column, so the items start at x 9, 85, 161 and 237.
  constexpr int kColumnWidth = (316 - 8 - 4) / 4;
  for (int index = 0; index < 4; ++index) {
    const std::u16string name =
        u"RG_lgItem" + std::u16string(1, static_cast<char16_t>(u'0' + index));
    RG_lgItems[index] = AddControl(name.c_str(), L"BUTTON", items[index],
                                   BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP | WS_TABSTOP : 0),
                                   1 + 8 + index * kColumnWidth, 231 + 20, kColumnWidth, 17);
    SetWindowLongPtrW(RG_lgItems[index], GWLP_ID, kFirstLanguageId + index);
  }
  // Russian stays checked only until FormCreate applies the settings.
  SendMessageW(RG_lgItems[kRussianIndex], BM_SETCHECK, BST_CHECKED, 0);

  const HWND ok = AddControl(u"Ok_Btn", L"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,
                             320, 250, 85, 25);
  // With the standard ids, OnMessage treats the buttons as IDOK and IDCANCEL.
  SetWindowLongPtrW(ok, GWLP_ID, IDOK);
  const HWND cancel =
      AddControl(u"Cancel_Btn", L"BUTTON", u"Выйти", BS_PUSHBUTTON | WS_TABSTOP, 410, 250, 85, 25);
  SetWindowLongPtrW(cancel, GWLP_ID, IDCANCEL);
}

// Both daily lists start from the same saved hour. Captions are applied before the mode is reset
// to 0, and the start stays pending until a tick consumes it.
void TTavra7MainF::FormCreate() {
  const StartSettings settings = ReadStartSettings(Launch.ExecutablePath);
  FContext = LoaderContextOf(settings);
  SendMessageW(ComboBox2, CB_SETCURSEL, static_cast<WPARAM>(settings.EveryHoursIndex), 0);
  SendMessageW(ComboBox3, CB_SETCURSEL, static_cast<WPARAM>(settings.DayHourIndex), 0);
  SendMessageW(ComboBox5, CB_SETCURSEL, static_cast<WPARAM>(settings.DayHourIndex), 0);
  for (int index = 0; index < 4; ++index) {
    SendMessageW(RG_lgItems[index], BM_SETCHECK,
                 index == settings.LanguageIndex ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  RG_lgClick();
  FStartPending = true;
  for (int mode = 0; mode < 6; ++mode) {
    SendMessageW(RadioButtons[mode], BM_SETCHECK, mode == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// Later calls only show and repaint; kActivate is posted once, so FormActivate runs after the
// window has been drawn.
void TTavra7MainF::Show() {
  ShowWindow(FHandle, SW_SHOW);
  UpdateWindow(FHandle);
  if (Activated) return;
  Activated = true;
  PostMessageW(FHandle, kActivate, 0, 0);
}

// Once the start is no longer pending, activation only repaints. An hour that ApplyCommandLine
// rejects throws out of it, skipping both placement and the timer.
void TTavra7MainF::FormActivate() {
  if (!FStartPending) {
    InvalidateRect(FHandle, nullptr, TRUE);
    return;
  }
  ApplyCommandLine();
  PlaceAtTaskBar();
  // Only a command line starts the timer by itself; without one the user has to press OK.
  if (FStartPending && !Launch.Parameters.empty()) StartTimer();
}

// The mode comes from LeadingInteger and the hour from StrictInteger, which throws. Trace for "3
// kz 24": mode 3 is checked, language index 1, and ComboBox3 gets the index for 24. Modes other
// than 2, 3 and 5 never read the third parameter.
void TTavra7MainF::ApplyCommandLine() {
  const std::vector<std::u16string>& parameters = Launch.Parameters;
  if (parameters.empty()) return;
  const int mode = ModeFromParameter(LeadingInteger(parameters[0]));
  for (int index = 0; index < 6; ++index) {
    SendMessageW(RadioButtons[index], BM_SETCHECK, index == mode ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (parameters.size() >= 2) {
    const int language = LanguageIndexFromParameter(parameters[1]);
    for (int index = 0; index < 4; ++index) {
      SendMessageW(RG_lgItems[index], BM_SETCHECK, index == language ? BST_CHECKED : BST_UNCHECKED,
                   0);
    }
    // Re-captions and lines up the rows in the language just checked.
    RG_lgClick();
  }
  if (parameters.size() < 3) return;
  if (mode == 2) {
    SendMessageW(ComboBox2, CB_SETCURSEL, EveryHoursIndex(StrictInteger(parameters[2])), 0);
  } else if (mode == 3) {
    SendMessageW(ComboBox3, CB_SETCURSEL, DayHourIndexFromParameter(StrictInteger(parameters[2])),
                 0);
  } else if (mode == 5) {
    SendMessageW(ComboBox5, CB_SETCURSEL, DayHourIndexFromParameter(StrictInteger(parameters[2])),
                 0);
  }
}

// Uses the primary screen's size and the tray window's rectangle. On 1920 by 1080 with a 40-pixel
// bottom bar, the work area ends at 1040, so a 501 by 283 frame moves to 1419, 757.
void TTavra7MainF::PlaceAtTaskBar() {
  const ScreenArea screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  std::optional<TRect> taskBar;
  if (const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr)) {
    RECT rect{};
    if (GetWindowRect(tray, &rect)) taskBar = TRect{rect.left, rect.top, rect.right, rect.bottom};
  }
  TRect area;
  if (GetWorkArea(area, screen, taskBar)) {
    RECT frame{};
    GetWindowRect(FHandle, &frame);
    MoveTo(FHandle, area.Right - (frame.right - frame.left),
           area.Bottom - (frame.bottom - frame.top));
  }
  InvalidateRect(FHandle, nullptr, TRUE);
}

// Gives null for unknown names and for RzLabel1, which has no window.
HWND TTavra7MainF::Control(std::u16string_view name) const {
  const auto found = Controls.find(name);
  return found == Controls.end() ? nullptr : found->second;
}

// Unknown names are ignored. A label, whose class is Static, is refitted to its new text so the
// rows can line up on the new widths.
void TTavra7MainF::SetCaption(std::u16string_view name, std::u16string_view text) {
  const auto found = Controls.find(name);
  if (found == Controls.end()) return;
  if (found->second == nullptr) {  // the title, painted on the drag band
    TitleText = text;
    return;
  }
  SetWindowTextW(found->second, Wide(text).c_str());
  wchar_t className[16] = {};
  GetClassNameW(found->second, className, 16);
  if (std::wstring_view(className) == L"Static") FitLabel(found->second);
}

// Keeps the control's y and sets its x to the right edge of before, e.g. a label at 50 that is 110
// wide puts the list at 160.
void TTavra7MainF::MoveBehind(HWND control, HWND before) {
  MoveTo(control, Position(before).x + Width(before), Position(control).y);
}

// Captions change and the hour lists move with drawing held, then the window
// is drawn once: a label drawn at each step would paint its new text at its
// old place and size, and a move would carry those pixels along.
void TTavra7MainF::RG_lgClick() {
  SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
  const auto& captions = CaptionsFor(LanguageIndex());
  for (std::size_t i = 0; i < kCaptionedControlCount; ++i) {
    SetCaption(kCaptionedControls[i], captions[i]);
  }
  // Order matters: each list moves first, then the label behind it is placed from the list's new
  // position.
  MoveBehind(ComboBox2, Label2);
  MoveBehind(Label21, ComboBox2);
  MoveBehind(ComboBox3, Label3);
  MoveBehind(Label31, ComboBox3);
  MoveBehind(ComboBox5, Label5);
  MoveBehind(Label51, ComboBox5);
  SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(FHandle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TTavra7MainF::Ok_BtnClick() {
  // A running timer is not restarted, so a second OK does not push back the tick.
  if (!TimerActive) StartTimer();
}

void TTavra7MainF::Cancel_BtnClick() {
  // DestroyWindow leads to WM_DESTROY, which clears FHandle and ends the message loop.
  DestroyWindow(FHandle);
}

void TTavra7MainF::StartTimer() {
  // SetTimer with the same id replaces a running timer rather than adding a second one.
  SetTimer(FHandle, kTimer1, Launch.TimerIntervalMs, nullptr);
  TimerActive = true;
}

void TTavra7MainF::StopTimer() {
  KillTimer(FHandle, kTimer1);
  TimerActive = false;
}

// Two ticks: the first, while a start is pending, runs the loader; the next one finds nothing
// pending and closes the window.
void TTavra7MainF::Timer1Timer() {
  if (!FStartPending) {
    DestroyWindow(FHandle);
    return;
  }
  // The pending flag and the timer are cleared before the run, so an exception from it leaves the
  // window open with no timer; OK then starts the timer again and that tick only closes the
  // window.
  FStartPending = false;
  StopTimer();
  RunLoggedStart(*Launch.Host,
                 DescribeTavra7Start(FContext, Launch.ExecutablePath, Launch.Parameters), [this] {
                   RunLoader(CurrentContext(), CurrentChoice(), *Launch.Host);
                   return std::u16string();  // its boxes are shown, and logged, as it runs
                 });
  // FHandle is null here if the window was destroyed during the run, and then no timer is started.
  if (FHandle != nullptr) StartTimer();
}

int TTavra7MainF::LanguageIndex() const {
  for (int index = 0; index < 4; ++index) {
    if (SendMessageW(RG_lgItems[index], BM_GETCHECK, 0, 0) == BST_CHECKED) return index;
  }
  // Falls back to Russian when no item is checked.
  return kRussianIndex;
}

int TTavra7MainF::CheckedMode() const {
  for (int mode = 0; mode < 6; ++mode) {
    if (SendMessageW(RadioButtons[mode], BM_GETCHECK, 0, 0) == BST_CHECKED) return mode;
  }
  return 0;
}

std::u16string TTavra7MainF::ListText(HWND list) const {
  const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative, so a list with no selection gives an empty text.
  if (index < 0) return {};
  wchar_t text[16] = {};
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return ui::win32::FromWide(text);
}

LoaderChoice TTavra7MainF::CurrentChoice() const {
  LoaderChoice choice;
  choice.Mode = CheckedMode();
  choice.LanguageIndex = LanguageIndex();
  choice.EveryHours = ListText(ComboBox2);
  choice.DailyHour = ListText(ComboBox3);
  choice.OffHour = ListText(ComboBox5);
  return choice;
}

LoaderContext TTavra7MainF::CurrentContext() const {
  return FContext;
}

// Draws the title twice: a white copy one pixel right and down, then the title colour over it,
// centred in the 410 by 31 design band.
void TTavra7MainF::PaintTitle(HDC dc) {
  const HGDIOBJ old = SelectObject(dc, Font);
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Wide(TitleText);
  RECT band{0, 0, Scaled(kTitleWidth), Scaled(kTitleBandHeight)};
  RECT shadow{band.left + 1, band.top + 1, band.right + 1, band.bottom + 1};
  constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, kCentred);
  SetTextColor(dc, kTitleText);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &band, kCentred);
  SelectObject(dc, old);
}

LRESULT TTavra7MainF::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning 1 tells the system that the background is erased.
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(FHandle, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, Background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(FHandle, &paint);
      PaintTitle(dc);
      EndPaint(FHandle, &paint);
      return 0;
    }
    // Labels and buttons draw their text transparently over the form's background brush.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(Background);
    case WM_NCHITTEST: {
      // The title band drags the borderless window.
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(FHandle, &point);
      // HTCAPTION makes the system move the window while the band is dragged.
      if (point.y >= 0 && point.y < Scaled(kTitleBandHeight)) return HTCAPTION;
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == IDOK) {
        ui::win32::RunGuarded([this] { Ok_BtnClick(); });
      } else if (id == IDCANCEL) {
        ui::win32::RunGuarded([this] { Cancel_BtnClick(); });
      } else if (id >= kFirstLanguageId && id < kFirstLanguageId + 4 && code == BN_CLICKED) {
        ui::win32::RunGuarded([this] { RG_lgClick(); });
      } else if (id == kHourListId && code == CBN_SELCHANGE) {
        ui::win32::RunGuarded([this] { RG_lgClick(); });
      }
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of other dots per inch: the system suggests the frame.
      const RECT frame = *reinterpret_cast<const RECT*>(lParam);
      // HIWORD of wParam is the vertical dots per inch.
      ui::win32::RunGuarded([this, wParam, frame] { ScaleTo(HIWORD(wParam), frame); });
      return 0;
    }
    case WM_TIMER:
      if (wParam == kTimer1) ui::win32::RunGuarded([this] { Timer1Timer(); });
      return 0;
    case kActivate:
      ui::win32::RunGuarded([this] { FormActivate(); });
      return 0;
    case WM_DESTROY:
      // FHandle becomes null so the destructor and Timer1Timer see that the window is gone;
      // PostQuitMessage ends the message loop.
      FHandle = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TTavra7MainF::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The form pointer arrives as the creation parameter that the constructor passed to
  // CreateWindowExW.
  if (message == WM_NCCREATE) {
    auto* form =
        static_cast<TTavra7MainF*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->FHandle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TTavra7MainF*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Before WM_NCCREATE, and after the destructor clears the pointer, messages go to
  // DefWindowProcW.
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->OnMessage(message, wParam, lParam);
}
