// A one-line progress bar redrawn in place on a terminal: the caller owns the
// stream (standard error when it is a terminal) and decides whether to show
// one at all. Single-threaded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class ProgressBar {
 public:
  ProgressBar(std::ostream& out, std::string label, std::uint64_t total);
  // Redraws when the shown percentage changes.
  void Update(std::uint64_t done);
  // Draws 100% and ends the line.
  void Finish();

 private:
  void Draw(std::uint64_t done);

  std::ostream& Out;
  std::string Label;
  std::uint64_t Total;
  int ShownPercent = -1;
};

// Files from this size on get a progress bar when standard error is a terminal.
inline constexpr std::uint64_t kProgressBarThreshold = 4 * 1024 * 1024;
