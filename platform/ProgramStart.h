// Starting a child program without waiting for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a parameter text by the Windows command-line rules: blanks separate,
// double quotes group (and are removed), backslashes before a quote escape it.
std::vector<std::u16string> SplitCommandLine(std::u16string_view parameters);

// Starts the file detached (own session, no zombie left), not waited for, in
// the inherited working folder: a file starting with "#!" or the ELF magic gets
// the owner execute bit and runs with the split parameters; a file starting
// with "MZ" runs as `wine FILE ARGS...` when wine is on PATH; anything else is
// opened with `xdg-open FILE`. On Windows the shell starts it (ShellExecuteW,
// no verb, SW_SHOWDEFAULT). Nothing when the system started the program; when
// it refused (no such file, not executable, a missing interpreter or loader, a
// format it does not run, no program to open the file), the system's reason,
// with the missing interpreter or opener named. What the program does once it
// runs is its own.
std::optional<std::u16string> StartProgram(std::u16string_view file,
                                           std::u16string_view parameters);

}  // namespace platform
