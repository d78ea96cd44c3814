#include "ProgressBar.h"

#include <ostream>

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(std::ostream& out, std::string label, std::uint64_t total)
    : Out(out), Label(std::move(label)), Total(total) {}

void ProgressBar::Update(std::uint64_t done) {
  const int percent = Total == 0 ? 100 : static_cast<int>(done * 100 / Total);
  if (percent != ShownPercent) Draw(done);
}

void ProgressBar::Finish() {
  Draw(Total);
  Out << '\n' << std::flush;
}

void ProgressBar::Draw(std::uint64_t done) {
  if (done > Total) done = Total;
  ShownPercent = Total == 0 ? 100 : static_cast<int>(done * 100 / Total);
  const int filled = ShownPercent * kBarWidth / 100;
  Out << '\r' << Label << " [" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ')
      << "] " << ShownPercent << '%' << std::flush;
}
