#include "UserFolders.h"

#include "Addf.h"
#include "ProfileFile.h"
#include "Text.h"

namespace {

// Values shorter than this (empty, or a bare drive name) count as not set.
constexpr std::size_t kMinSetLength = 3;

std::u16string FolderFromSettings(const platform::ProfileFile& settings,
                                  std::u16string_view section, std::u16string_view key,
                                  std::u16string fallback) {
  const std::u16string value = settings.ReadString(section, key, u"");
  std::u16string folder =
      value.size() < kMinSetLength ? std::move(fallback) : platform::NormalizeSeparators(value);
  platform::AppendSeparatorIfMissing(folder);
  return folder;
}

}  // namespace

UserFolders DeriveUserFolders(const platform::ProfileFile& settings, std::u16string_view section,
                              std::u16string_view familyFolder) {
  // GetHomeFolder and GetTempFolder end in the separator when not empty.
  std::u16string home = GetHomeFolder();
  platform::AppendSeparatorIfMissing(home);
  std::u16string temp = GetTempFolder();
  platform::AppendSeparatorIfMissing(temp);
  return UserFolders{
      FolderFromSettings(settings, section, u"HomePath",
                         home + u"QLTR" + platform::kPathSeparator + std::u16string(familyFolder)),
      FolderFromSettings(settings, section, u"TempPath", temp + std::u16string(familyFolder)),
  };
}
