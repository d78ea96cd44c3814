/*
 * Chooses the exit code for a failure by whether the system's reason text ends with its wording
 * for denied access or a forbidden operation.
 */
#include "CommandError.h"

#include <system_error>

// Compares only the end of the reason with the text std::make_error_code gives for each of the two
// codes, so the reason may carry a prefix such as a path; any other reason, including an empty
// one, yields Failed.
CommandError CannotDo(const std::string& utf8Message, std::string_view reason) {
  for (const std::errc denied :
       {std::errc::permission_denied, std::errc::operation_not_permitted}) {
    if (reason.ends_with(std::make_error_code(denied).message())) {
      return CommandError(utf8Message, ExitCode::NoPermission);
    }
  }
  return CommandError(utf8Message, ExitCode::Failed);
}
