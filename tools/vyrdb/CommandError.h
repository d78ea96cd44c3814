// The one failure a command of the admin tool reports: a one-line message for
// standard error and the exit code it ends with. Raised by the commands,
// caught once by RunVyrdb.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The exit codes of vyrdb, as its help and man page document them.
enum class ExitCode : int {
  Success = 0,
  Finding = 1,       // verify: a file is not as signed; check, log: no program starts
  Usage = 2,         // the command line is wrong
  Failed = 3,        // could not do it: a file or database that does not open, read or write
  NoPermission = 4,  // could not do it: the system denied access
  Busy = 5,          // could not do it: another vyrdb is writing the database (--no-wait)
};

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& utf8Message, ExitCode code = ExitCode::Failed)
      : std::runtime_error(utf8Message), Code(code) {}

  ExitCode Exit() const { return Code; }

 private:
  ExitCode Code;
};

// A failure to do what was asked, for the system's reason: NoPermission when
// the reason is the system's "permission denied" or "operation not
// permitted", Failed otherwise.
CommandError CannotDo(const std::string& utf8Message, std::string_view reason);
