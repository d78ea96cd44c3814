// The one exception type of the platform layer. Raised where the system's own
// platform raises: a failed INI write ("Unable to write to <file>"), a file that
// cannot be created ("Cannot create file "<file>". <reason>"), a text that is
// not an integer ("'<text>' is not a valid integer value"). The message is UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& utf8Message) : std::runtime_error(utf8Message) {}
};

}  // namespace platform
