/*
 * Keeps a single terminal line that each redraw overwrites after a carriage return: label, a
 * 40-cell bar, percent and item. Update drops calls made before the delay and calls that change
 * nothing. Draw records the shown percent and line width. Finish acts only after something was
 * drawn.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <ostream>

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(const ProgressDisplay& display, std::string label, std::uint64_t total)
    : Display(display),
      Label(std::move(label)),
      Total(total),
      Began(std::chrono::steady_clock::now()) {}

void ProgressBar::Update(std::uint64_t done, std::string_view item) {
  if (Display.Out == nullptr || std::chrono::steady_clock::now() - Began < Display.Delay) return;
  // A zero total counts as 100%, and done is capped at Total, so 7 of 4 shows 100%.
  const int percent = Total == 0 ? 100 : static_cast<int>(std::min(done, Total) * 100 / Total);
  if (percent == ShownPercent && item == Item) return;
  Item = item;
  Draw(done);
}

void ProgressBar::Finish() {
  if (ShownPercent < 0) return;
  Draw(Total);
  *Display.Out << '\n' << std::flush;
}

void ProgressBar::Draw(std::uint64_t done) {
  if (done > Total) done = Total;
  ShownPercent = Total == 0 ? 100 : static_cast<int>(done * 100 / Total);
  // For example, 50% fills 50*40/100 = 20 cells.
  const int filled = ShownPercent * kBarWidth / 100;
  std::string line = Label + " [" + std::string(filled, '#') +
                     std::string(kBarWidth - filled, ' ') + "] " + std::to_string(ShownPercent) +
                     "%";
  if (!Item.empty()) line += " " + Item;
  const std::size_t width = line.size();
  // Blanks pad the line to the previous width, so characters left from a longer item are
  // overwritten.
  if (width < ShownWidth) line += std::string(ShownWidth - width, ' ');
  ShownWidth = width;
  *Display.Out << '\r' << line << std::flush;
}
