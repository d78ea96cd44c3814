// A file written once, for the user alone, never over an existing one: the
// publisher's secret key file is one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What WriteNewPrivateFile could not do.
struct NewFileFailure {
  bool Created;        // false: not created (Existed: it was there); true: not written whole
  bool Existed;        // the file was there already and is left as it was
  std::string Reason;  // the system's text for the error
};

// Creates the file, which must not exist yet, with the bytes, readable and
// writable by the user alone (0600; on Windows an access list of the user
// alone, not inherited from the folder), flushed to the disk. Nothing when
// that succeeded; on failure what failed, and a file it created is removed
// again.
std::optional<NewFileFailure> WriteNewPrivateFile(std::u16string_view path,
                                                  std::span<const std::uint8_t> bytes);

// Why an existing file is not its owner's alone, as ssh judges a secret key
// file: on Linux, a mode that lets its group or others read, write or run it
// ("its mode 0644 lets others than its owner in"); on Windows, an access list
// that lets anyone besides its owner, the system and the administrators read
// or write it. Nothing when it is private, or when it cannot be looked at
// (reading it then tells why).
std::optional<std::string> WhyNotPrivate(std::u16string_view path);

}  // namespace platform
