/*
 * Works out the free area beside a task bar. TaskBarFromGeometry turns a screen's full and
 * available rectangles into the strip the bar takes, and GetWorkArea takes a bar and the screen
 * and overwrites the caller's rectangle with the part the bar leaves free, reporting whether it
 * changed.
 */
#include "WorkArea.h"

bool GetWorkArea(TRect& area, const ScreenArea& screen, const std::optional<TRect>& taskBar) {
  const TRect onEntry = area;
  if (taskBar) {
    const TRect& bar = *taskBar;
    const std::int32_t right = screen.X + screen.Width;
    const std::int32_t bottom = screen.Y + screen.Height;
    // Example: X 0, Width 1920, Height 1080 and a bar with Left 1870 give the area {0, 0, 1870,
    // 1080}.
    if (bar.Left > screen.X) {
      area = {screen.X, screen.Y, bar.Left, bottom};
    } else if (bar.Top > screen.Y) {
      area = {screen.X, screen.Y, right, bar.Top};
    } else if (bar.Right < right) {
      area = {bar.Right, screen.Y, right, bottom};
    } else {
      area = {screen.X, bar.Bottom, right, bottom};
    }
  }
  // Without a bar the area is left as given, so the answer is false.
  return !(area == onEntry);
}

std::optional<TRect> TaskBarFromGeometry(const TRect& screen, const TRect& available) {
  // Example: screen bottom 1080 and available bottom 1040 give the bar {Left, 1040, Right, 1080}.
  if (available.Bottom < screen.Bottom) {
    return TRect{screen.Left, available.Bottom, screen.Right, screen.Bottom};
  }
  if (available.Right < screen.Right) {
    return TRect{available.Right, screen.Top, screen.Right, screen.Bottom};
  }
  if (available.Left > screen.Left) {
    return TRect{screen.Left, screen.Top, available.Left, screen.Bottom};
  }
  if (available.Top > screen.Top) {
    return TRect{screen.Left, screen.Top, screen.Right, available.Top};
  }
  return std::nullopt;
}
