// The Win32 Tavra7 window on a display (Xvfb under Wine): what it does when
// the system moves it to a monitor of other dots per inch.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingHost.h"
#include "Tavra7MainU.h"
#include "TempDir.h"
#include "WindowsApi.h"

namespace {

// A control's place in its parent's client area.
RECT PlaceOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int WidthOf(HWND control) {
  const RECT rect = PlaceOf(control);
  return rect.right - rect.left;
}

class Tavra7WindowDpiTest : public ::testing::Test {
 protected:
  Tavra7WindowDpiTest() : Window(Tavra7Launch{Root.Folder() + u"Tavra7.exe", {}, 1000, &Host}) {}

  // What the system sends when the window reaches a monitor of dpi dots per
  // inch, with the frame it suggests.
  void MoveToMonitorOf(unsigned dpi, RECT frame) {
    SendMessageW(Window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&frame));
  }
  double ScreenScale() const {
    const HDC screen = GetDC(nullptr);
    const double scale = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, screen);
    return scale;
  }

  TempDir Root;  // no settings file: the window starts from the defaults
  RecordingHost Host;
  TTavra7MainF Window;
};

TEST_F(Tavra7WindowDpiTest, ControlsAndFontScaleToTheNewMonitor) {
  const HWND label2 = Window.Control(u"Label2");
  const double widthBefore = WidthOf(label2) / ScreenScale();

  MoveToMonitorOf(144, RECT{100, 50, 100 + 752, 50 + 425});

  RECT frame{};
  GetWindowRect(Window.Handle(), &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.right - frame.left, 752);
  EXPECT_EQ(frame.bottom - frame.top, 425);
  // The table's places at 96 dots per inch, times 1.5.
  struct Expected {
    const char16_t* Name;
    RECT Place;
  } expected[] = {
      {u"Ok_Btn", {480, 375, 480 + 128, 375 + 38}},
      {u"Cancel_Btn", {615, 375, 615 + 128, 375 + 38}},
      {u"RadioButton3", {12, 204, 12 + 54, 204 + 26}},
      {u"RG_lg", {2, 347, 2 + 474, 347 + 71}},
  };
  for (const Expected& control : expected) {
    SCOPED_TRACE(reinterpret_cast<const wchar_t*>(control.Name));
    const RECT place = PlaceOf(Window.Control(control.Name));
    EXPECT_EQ(place.left, control.Place.left);
    EXPECT_EQ(place.top, control.Place.top);
    EXPECT_EQ(place.right, control.Place.right);
    EXPECT_EQ(place.bottom, control.Place.bottom);
  }
  // The labels take the larger font and the hour rows line up behind them.
  EXPECT_NEAR(WidthOf(label2) / 1.5, widthBefore, 3);
  const RECT label = PlaceOf(label2);
  const RECT list = PlaceOf(Window.Control(u"ComboBox2"));
  EXPECT_EQ(list.left, label.right);
  EXPECT_EQ(list.right - list.left, 60);
  EXPECT_EQ(PlaceOf(Window.Control(u"Label21")).left, list.right);
}

TEST_F(Tavra7WindowDpiTest, BackToTheDesignDpiGivesTheTablesPlaces) {
  MoveToMonitorOf(144, RECT{0, 0, 752, 425});
  MoveToMonitorOf(96, RECT{0, 0, 501, 283});
  const RECT ok = PlaceOf(Window.Control(u"Ok_Btn"));
  EXPECT_EQ(ok.left, 320);
  EXPECT_EQ(ok.top, 250);
  EXPECT_EQ(ok.right - ok.left, 85);
  EXPECT_EQ(ok.bottom - ok.top, 25);
  EXPECT_EQ(PlaceOf(Window.Control(u"ComboBox3")).left, PlaceOf(Window.Control(u"Label3")).right);
}

}  // namespace
