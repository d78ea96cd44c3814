// Environment of the process: variables, the user's home folder, the path the
// program was started as.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name);

// The user's home folder: HOME, else the password database's entry; empty
// when neither gives one (on Windows HOMEDRIVE followed by HOMEPATH).
std::u16string UserHomeFolder();

// The temporary folder of the environment: TEMP, else TMPDIR, else
// XDG_RUNTIME_DIR when it is a folder of this user, else UserPrivateTmpFolder()
// (on Windows TEMP, else GetTempPath). Set but empty variables count as not
// set. On Windows TEMP is the user's own, so two users of one machine never
// share it; the Linux fallbacks keep that.
std::u16string UserTempFolder();

// The folder of the user's own under /tmp: "/tmp/vyr-<uid>", made private
// (0700) when the temporary folder is created, and refused when it is a
// symlink or another user's. Empty on Windows.
std::u16string UserPrivateTmpFolder();

// The first PATH entry holding an executable file of that name (an empty
// entry stands for the working folder), as the shell would find it; empty
// when there is none.
std::u16string FindProgramOnPath(std::u16string_view name);

// Records argv[0] once at program start. ExecutablePath() then gives it made
// absolute against the working folder at that moment (or found on PATH when it
// holds no separator), with symlinks NOT resolved, so one binary installed under
// several names takes the role of each name. On Windows the module file name is
// the executable path and argv[0] is not needed.
void SetInvocationPath(const char* argv0);
std::u16string ExecutablePath();

// The id of this process, as the system's tools show it.
unsigned long ProcessId();

// The program's arguments as UTF-8 texts, its own name first. On Windows they
// come from the wide command line, so that a name outside the ANSI code page
// arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
