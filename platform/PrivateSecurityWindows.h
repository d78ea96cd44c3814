// The access a Windows file that is its owner's alone is created with: an
// access list granting the current user alone, protected from the entries
// its folder would pass on. Windows only.
#pragma once

#include <cstdint>
#include <vector>

#include "WindowsApi.h"

namespace platform {

class PrivateSecurity {
 public:
  PrivateSecurity();
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // For CreateFileW; null when the access list could not be made.
  SECURITY_ATTRIBUTES* Attributes() { return Made ? &Security : nullptr; }

 private:
  std::vector<std::uint8_t> User;  // the current user's SID
  std::vector<std::uint8_t> Acl;
  SECURITY_DESCRIPTOR Descriptor{};
  SECURITY_ATTRIBUTES Security{};
  bool Made = false;
};

}  // namespace platform
