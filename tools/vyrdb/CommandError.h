// The one failure a command of the admin tool reports: a one-line message for
// standard error. Raised by the commands, caught once by RunVyrdb, which turns
// it into a non-zero exit code.
#pragma once

#include <stdexcept>
#include <string>

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& utf8Message) : std::runtime_error(utf8Message) {}
};
