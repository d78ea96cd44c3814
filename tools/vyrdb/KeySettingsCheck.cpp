/*
 * Collects each name a program in the folder may run under, with its settings file, home folder
 * and PublisherKey entry. It warns of empty entries and of home folders whose names disagree on
 * the key. RoleNames builds the list once per name without regard to case. SettingOf reads one
 * name, and KeySettingWarnings groups the results by a normalised home folder, so warnings follow
 * the map's sorted order.
 */
#include "KeySettingsCheck.h"

#include <algorithm>
#include <map>
#include <optional>

#include "CaseFold.h"
#include "LauncherContext.h"
#include "ProfileFile.h"
#include "PublisherCheck.h"
#include "RoleTable.h"
#include "StartSettings.h"
#include "Text.h"

namespace {

constexpr std::u16string_view kTavra7Name = u"Tavra7";
// A value no entry can hold (values hold no line break): the entry is absent.
constexpr std::u16string_view kAbsent = u"\n";

// One program as its settings decide its home folder and its publisher check.
struct RoleSetting {
  std::u16string Name;
  std::u16string SettingsFile;
  std::u16string HomeDir;
  std::optional<std::u16string> Key;  // the entry's value; nothing when absent
};

// Tavra7 takes its ini path from its start settings, and any other name uses the launcher's folder
// plus the role's ini name. The key is read from the section named after the name itself.
RoleSetting SettingOf(std::u16string_view folder, std::u16string_view name) {
  const std::u16string executable = std::u16string(folder) + RoleFileName(name);
  RoleSetting role;
  role.Name = name;
  if (name == kTavra7Name) {
    const StartSettings settings = ReadStartSettings(executable);
    role.SettingsFile = settings.ProgIniPath;
    role.HomeDir = settings.HomeDir;
  } else {
    const LauncherContext context = DeriveLauncherContext(executable);
    role.SettingsFile = context.ExeDir + context.Role.ProgIniName;
    role.HomeDir = context.HomeDir;
  }
  const std::u16string key =
      platform::ProfileFile(role.SettingsFile).ReadString(name, kPublisherKeyName, kAbsent);
  if (key != kAbsent) role.Key = key;
  return role;
}

// The names a program of this folder may run under, each once.
std::vector<std::u16string> RoleNames(std::u16string_view folder, std::u16string_view checked) {
  std::vector<std::u16string> names(std::begin(kLauncherRoleNames), std::end(kLauncherRoleNames));
  names.emplace_back(u"Vyr7");
  names.emplace_back(kTavra7Name);
  // A section counts only if it sets at least one of the three keys and its name selects the Lumb
  // family, so an unrelated or empty section adds no name.
  const platform::ProfileFile lumb(std::u16string(folder) + u"Vyr7.prog.ini");
  for (const std::u16string& section : lumb.ReadSections()) {
    const std::u16string_view keys[] = {u"HomePath", u"TempPath", kPublisherKeyName};
    const bool setsSomething = std::any_of(
        std::begin(keys), std::end(keys),
        [&](std::u16string_view key) { return lumb.ReadString(section, key, kAbsent) != kAbsent; });
    if (setsSomething && SelectRole(RoleFileName(section)).FamilyName == u"Lumb") {
      names.push_back(section);
    }
  }
  // The checked name comes last, and only a name's first spelling is kept when comparing without
  // case. So "vyr7" given to check is dropped when "Vyr7" is already listed.
  names.emplace_back(checked);
  std::vector<std::u16string> unique;
  for (std::u16string& name : names) {
    if (std::none_of(unique.begin(), unique.end(), [&](const std::u16string& seen) {
          return platform::EqualIgnoringCase(seen, name);
        })) {
      unique.push_back(std::move(name));
    }
  }
  return unique;
}

std::string Utf8(std::u16string_view text) {
  return platform::ToUtf8(text);
}

// "KEY", or "none" for a check that is off.
std::string KeyShown(const RoleSetting& role) {
  // An absent entry and an empty one both show as "none", so they never count as differing from
  // each other.
  return role.Key && !role.Key->empty() ? Utf8(*role.Key) : std::string("none");
}

// The home folder in one spelling, as the system compares folder names.
std::u16string FolderKey(std::u16string_view folder) {
  // Lexical normalisation makes "/h/a/./" and "/h/a/" one key, and with Windows file names case is
  // folded too.
  std::u16string key = platform::FromPath(platform::ToPath(folder).lexically_normal());
  return platform::kWindowsFileNames ? platform::FoldedText(key) : key;
}

}  // namespace

std::vector<std::string> KeySettingWarnings(std::u16string_view programFolder,
                                            std::u16string_view checked) {
  std::vector<std::string> warnings;
  std::map<std::u16string, std::vector<RoleSetting>> byHome;
  for (const std::u16string& name : RoleNames(programFolder, checked)) {
    RoleSetting role = SettingOf(programFolder, name);
    // An empty entry is warned of for each name that has one, and it may also show up later in a
    // differing group.
    if (role.Key && role.Key->empty()) {
      warnings.push_back("warning: \"PublisherKey\" in section [" + Utf8(name) + "] of " +
                         Utf8(role.SettingsFile) + " is empty: " + Utf8(name) +
                         " starts programs without the publisher check");
    }
    byHome[FolderKey(role.HomeDir)].push_back(std::move(role));
  }
  // Each name is compared with the group's first, in RoleNames order. For example, "Vyr7" with key
  // K1 and Tavra7 without one under the same home give "...: Vyr7 K1; Tavra7 none".
  for (const auto& [home, roles] : byHome) {
    const bool differ = std::any_of(roles.begin(), roles.end(), [&](const RoleSetting& role) {
      return KeyShown(role) != KeyShown(roles.front());
    });
    if (!differ) continue;
    std::string line = "warning: the programs that share the home folder " +
                       Utf8(roles.front().HomeDir) + " differ in their publisher key:";
    for (const RoleSetting& role : roles) {
      line += (&role == &roles.front() ? " " : "; ") + Utf8(role.Name) + " " + KeyShown(role);
    }
    warnings.push_back(line);
  }
  return warnings;
}
