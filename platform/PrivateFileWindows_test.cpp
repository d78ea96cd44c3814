// A file is its owner's alone by its access list: a new private file is, and
// an entry that lets everyone read it makes it not, as Windows' own ssh judges
// a key file.
#include <gtest/gtest.h>

#include "NewPrivateFile.h"
#include "TempDir.h"
#include "WindowsApi.h"
// Needs windows.h first.
#include <aclapi.h>

namespace {

// Adds an entry that lets everyone read the file to its access list.
void LetEveryoneRead(const std::wstring& file) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor));
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
  EXPLICIT_ACCESS_W access{};
  access.grfAccessPermissions = GENERIC_READ;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
  PACL wider = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclW(1, &access, dacl, &wider));
  EXPECT_EQ(ERROR_SUCCESS,
            SetNamedSecurityInfoW(const_cast<LPWSTR>(file.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, wider, nullptr));
  LocalFree(wider);
  LocalFree(descriptor);
}

TEST(PrivateFileTest, ANewPrivateFileIsPrivateAndOneEveryoneMayReadIsNot) {
  const TempDir dir;
  const std::u16string path = dir.Folder() + u"secret";
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(std::nullopt, platform::WriteNewPrivateFile(path, bytes));
  EXPECT_EQ(std::nullopt, platform::WhyNotPrivate(path));
  LetEveryoneRead(std::wstring(path.begin(), path.end()));
  const std::string why = platform::WhyNotPrivate(path).value_or("");
  EXPECT_TRUE(why.starts_with("its access list lets ")) << why;
  EXPECT_EQ(std::nullopt, platform::WhyNotPrivate(dir.Folder() + u"missing"));
}

}  // namespace
