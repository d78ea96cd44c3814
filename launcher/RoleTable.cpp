/*
 * Maps the launcher's executable file name to one of two fixed rows: a name from
 * kLauncherRoleNames with the system's suffix gives the Lumx row, any other name the Lumb row.
 * Only the two Tavra names also start the loader.
 */
#include "RoleTable.h"

#include "Text.h"

namespace {

std::u16string FamilyFolder(std::u16string_view name) {
  std::u16string folder(name);
  folder += platform::kPathSeparator;
  return folder;
}

LauncherRole LumxRole() {
  return {u"Lumx",        u"Lumb.Lumx.exe", u"Lumb.PrintX.exe",   u"Lumb.LoaderX.exe",
          u"Vyr6.db.ini", u"Vyr6.prog.ini", FamilyFolder(u"Vyr6")};
}

LauncherRole LumbRole() {
  return {u"Lumb",        u"Lumb.Lumb.exe", u"Lumb.PrintB.exe",   u"Lumb.Loader.exe",
          u"Vyr7.db.ini", u"Vyr7.prog.ini", FamilyFolder(u"Vyr7")};
}

}  // namespace

std::u16string RoleFileName(std::u16string_view role) {
  std::u16string name(role);
  name += platform::kExecutableSuffix;
  return name;
}

LauncherRole SelectRole(std::u16string_view exeFileName) {
  // Both Lumx rows ("Vyr67"/"Vyr6" and "Tavra67"/"Tavra6") fill the same values.
  for (const std::u16string_view name : kLauncherRoleNames) {
    // The comparison is exact and includes the suffix, so "vyr6", or a bare "Vyr6" where programs
    // carry a suffix, falls through to Lumb.
    if (exeFileName == RoleFileName(name)) return LumxRole();
  }
  return LumbRole();
}

bool IsLoaderRole(std::u16string_view exeFileName) {
  return exeFileName == RoleFileName(u"Tavra67") || exeFileName == RoleFileName(u"Tavra6");
}
