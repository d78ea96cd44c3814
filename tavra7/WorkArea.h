// Where the window goes when it is placed beside the task bar: the work area
// left free by the bar, decided from the screen and the bar's rectangle. Pure
// functions; the window supplies the rectangles.
#pragma once

#include <cstdint>
#include <optional>

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct ScreenArea {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Overwrites area with the work area when a task bar is given, and tells
// whether area differs from what it held on entry. The first match decides
// where the bar lies: left edge past the screen's left → right; top past the
// screen's top → bottom; right edge short of the screen's right → left;
// otherwise top. Edges are X + Width and Y + Height.
bool GetWorkArea(TRect& area, const ScreenArea& screen, const std::optional<TRect>& taskBar);

// The task bar as the strip between a screen's geometry and its available
// geometry (checked bottom, right, left, top); nothing when they are equal.
std::optional<TRect> TaskBarFromGeometry(const TRect& screen, const TRect& available);
