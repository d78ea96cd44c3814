// A one-line progress bar redrawn in place on a terminal, for the commands
// that can take more than a second (store, sign, verify, extract). It shows
// nothing until the command has run for the display's delay, so that quick
// runs stay quiet, and nothing at all without a stream (output that is not a
// terminal). Single-threaded.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Where and when the commands draw their progress.
struct ProgressDisplay {
  std::ostream* Out = nullptr;  // standard error on a terminal; null: never
  std::chrono::milliseconds Delay{500};
};

class ProgressBar {
 public:
  ProgressBar(const ProgressDisplay& display, std::string label, std::uint64_t total);
  // Redraws when the shown percentage or the item changes, once the delay
  // has passed; item names what is worked on ("lumb.lumx.exe").
  void Update(std::uint64_t done, std::string_view item = {});
  // Draws 100% and ends the line, when anything was drawn.
  void Finish();

 private:
  void Draw(std::uint64_t done);

  ProgressDisplay Display;
  std::string Label;
  std::uint64_t Total;
  std::chrono::steady_clock::time_point Began;
  std::string Item;
  int ShownPercent = -1;
  std::size_t ShownWidth = 0;  // of the last line drawn, to blank what a shorter one leaves
};
