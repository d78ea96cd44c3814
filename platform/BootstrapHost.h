// What the bootstraps need of the user's desktop: a modal message box, the
// message beep and the shell's program start. The programs pass the Qt
// implementation (ui/); tests pass a recording stand-in.
#pragma once

#include <string_view>

namespace platform {

// MessageBeep types the bootstraps use.
inline constexpr unsigned kBeepDefault = 0;  // MB_OK
inline constexpr unsigned kBeepError = 16;   // MB_ICONERROR

class BootstrapHost {
 public:
  virtual ~BootstrapHost() = default;
  // Modal box with an OK button only and no icon.
  virtual void ShowMessage(std::u16string_view title, std::u16string_view text) = 0;
  virtual void Beep(unsigned type) = 0;
  // Starts the program with the parameter text and does not wait for it.
  virtual void StartProgram(std::u16string_view file, std::u16string_view parameters) = 0;
};

}  // namespace platform
