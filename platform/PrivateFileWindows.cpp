// Files that are their owner's alone on Windows, by their access lists: made
// so for new secret files, and judged as Windows' own ssh judges a key file.
#include <string>

#include "NewPrivateFile.h"
#include "PrivateSecurityWindows.h"
#include "Text.h"
#include "WindowsApi.h"
// Need windows.h first.
#include <aclapi.h>
#include <sddl.h>

namespace platform {

namespace {

// The current user's SID, from the process token; empty when it cannot be read.
std::vector<std::uint8_t> CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> buffer(size);
  std::vector<std::uint8_t> sid;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const std::uint8_t*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

// "DOMAIN\name" of the account, else its SID as text.
std::string AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    const std::wstring account = std::wstring(domain) + (domainSize > 0 ? L"\\" : L"") + name;
    return ToUtf8(std::u16string(account.begin(), account.end()));
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "an account";
  const std::wstring sidText(text);
  LocalFree(text);
  return ToUtf8(std::u16string(sidText.begin(), sidText.end()));
}

// Rights by which an entry lets its account read the file or change it.
constexpr ACCESS_MASK kReadOrWrite = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                     GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                     WRITE_OWNER;

}  // namespace

PrivateSecurity::PrivateSecurity() : User(CurrentUserSid()) {
  if (User.empty()) return;
  const PSID user = User.data();
  Acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user));
  auto* acl = reinterpret_cast<ACL*>(Acl.data());
  Made = InitializeAcl(acl, static_cast<DWORD>(Acl.size()), ACL_REVISION) &&
         AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) &&
         InitializeSecurityDescriptor(&Descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&Descriptor, TRUE, acl, FALSE) &&
         SetSecurityDescriptorControl(&Descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  Security = {sizeof(SECURITY_ATTRIBUTES), &Descriptor, FALSE};
}

std::optional<std::string> WhyNotPrivate(std::u16string_view path) {
  const std::u16string native = NormalizeSeparators(path);
  const std::wstring file(native.begin(), native.end());
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  struct Release {
    PSECURITY_DESCRIPTOR Descriptor;
    ~Release() { LocalFree(Descriptor); }
  } release{descriptor};
  if (dacl == nullptr) return "it has no access list, which lets everyone in";
  std::vector<std::uint8_t> user = CurrentUserSid();
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry) ||
        static_cast<const ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = &allowed->SidStart;
    if ((allowed->Mask & kReadOrWrite) == 0 || (owner && EqualSid(sid, owner)) ||
        (!user.empty() && EqualSid(sid, user.data())) || IsWellKnownSid(sid, WinLocalSystemSid) ||
        IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
      continue;
    }
    return "its access list lets " + AccountName(sid) + " in";
  }
  return std::nullopt;
}

}  // namespace platform
