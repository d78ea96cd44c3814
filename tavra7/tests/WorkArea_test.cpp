/*
 * Tests the placement rule: GetWorkArea reduces a screen by the task bar and reports whether the
 * rectangle changed, and TaskBarFromGeometry recovers the bar as the strip of the screen that the
 * available geometry leaves out.
 */
#include "WorkArea.h"

#include <gtest/gtest.h>

namespace {

// The window's design size; each expected corner is the work area's bottom-right minus this size.
constexpr int kWindowWidth = 501;
constexpr int kWindowHeight = 283;

struct PlacementCase {
  const char* Situation;
  ScreenArea Screen;
  std::optional<TRect> Bar;
  bool Moves;
  int Left;  // the window's top-left corner when it moves
  int Top;
};

// A 40-pixel bottom bar on 1920 by 1080 leaves bottom 1040, so left is 1920 − 501 = 1419 and top
// 1040 − 283 = 757; the second screen spans 1920 to 3200, giving 2699.
TEST(GetWorkArea, PutsTheWindowInTheCornerBesideTheBar) {
  const ScreenArea fullHd{0, 0, 1920, 1080};
  const PlacementCase cases[] = {
      {"bottom, 40 px", fullHd, TRect{0, 1040, 1920, 1080}, true, 1419, 757},
      {"right, 60 px", fullHd, TRect{1860, 0, 1920, 1080}, true, 1359, 797},
      {"left, 60 px", fullHd, TRect{0, 0, 60, 1080}, true, 1419, 797},
      {"top, 30 px", fullHd, TRect{0, 0, 1920, 30}, true, 1419, 797},
      {"none", fullHd, std::nullopt, false, 0, 0},
      {"second screen, bottom", ScreenArea{1920, 0, 1280, 1024}, TRect{1920, 984, 3200, 1024}, true,
       2699, 701},
  };
  for (const auto& c : cases) {
    TRect area;
    EXPECT_EQ(GetWorkArea(area, c.Screen, c.Bar), c.Moves) << c.Situation;
    if (c.Moves) {
      EXPECT_EQ(area.Right - kWindowWidth, c.Left) << c.Situation;
      EXPECT_EQ(area.Bottom - kWindowHeight, c.Top) << c.Situation;
    } else {
      EXPECT_EQ(area, TRect{}) << c.Situation;
    }
  }
}

// An area already equal to the result counts as no change and stays as it was.
TEST(GetWorkArea, ReportsWhetherTheRectangleChanged) {
  TRect area{0, 0, 1920, 1040};
  EXPECT_FALSE(GetWorkArea(area, {0, 0, 1920, 1080}, TRect{0, 1040, 1920, 1080}));
  EXPECT_EQ(area, (TRect{0, 0, 1920, 1040}));
}

// Each bar is the part of the screen outside the available rectangle; a screen with no bar gives
// no rectangle.
TEST(TaskBarFromGeometry, TheStripTheAvailableGeometryLeavesOut) {
  const TRect screen{0, 0, 1920, 1080};
  EXPECT_EQ(TaskBarFromGeometry(screen, {0, 0, 1920, 1040}), (TRect{0, 1040, 1920, 1080}));
  EXPECT_EQ(TaskBarFromGeometry(screen, {0, 0, 1860, 1080}), (TRect{1860, 0, 1920, 1080}));
  EXPECT_EQ(TaskBarFromGeometry(screen, {60, 0, 1920, 1080}), (TRect{0, 0, 60, 1080}));
  EXPECT_EQ(TaskBarFromGeometry(screen, {0, 30, 1920, 1080}), (TRect{0, 0, 1920, 30}));
  EXPECT_EQ(TaskBarFromGeometry(screen, screen), std::nullopt);
}

}  // namespace
