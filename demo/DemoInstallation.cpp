/*
 * Builds a throwaway installation under one root folder from the demo child's bytes.
 * MakeDemoInstallation clears the root, writes two installed databases below program/Db, writes
 * the folder settings and database lists of both families, and then links the launcher under the
 * role names if one was given. Every step builds its paths from the same DemoLayout and the two
 * database name constants, so a settings file, a list file and a database folder agree on one
 * name.
 */
#include "DemoInstallation.h"

#include <string>
#include <vector>

#include "InstallationWriter.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// The names the demo starts the launcher as: the four of its role table and
// one other, which serves the Lumb family.
constexpr const char* kRoleLinks[] = {"Vyr6", "Vyr67", "Tavra6", "Tavra67", "Start"};

// Each name is both the folder below program/Db and a section of each list file. ARCHIVE is
// written with group 2 and RU_VYR with group 1.
constexpr std::u16string_view kArchiveDatabase = u"ARCHIVE";
constexpr std::u16string_view kProgramDatabase = u"RU_VYR";

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The separator matters because WriteInstalledDatabase appends name + ".dbo" straight onto the
// folder text, and the settings store folder values in this same form.
std::u16string Folder(const fs::path& path) {
  std::u16string folder = platform::FromPath(path);
  platform::AppendSeparatorIfMissing(folder);
  return folder;
}

std::u16string DatabaseFolder(const fs::path& program, std::u16string_view name) {
  return Folder(program / "Db" / platform::ToPath(name));
}

// The child's bytes are copied once and stored under six program names, so every stored program is
// the same binary.
void WriteDatabases(const fs::path& program, std::span<const std::uint8_t> childProgram) {
  const std::vector<std::uint8_t> child(childProgram.begin(), childProgram.end());
  const FileToStore archive[] = {
      {u"archive.dll", Bytes("a library of a group-2 database: never extracted\n")},
  };
  WriteInstalledDatabase(DatabaseFolder(program, kArchiveDatabase), kArchiveDatabase, 2, archive);

  const FileToStore programs[] = {
      {u"Lumb.Lumb.exe", child},
      {u"Lumb.PrintB.exe", child},
      {u"Lumb.Loader.exe", child},
      {u"Lumb.Lumx.exe", child},
      {u"Lumb.PrintX.exe", child},
      {u"Lumb.LoaderX.exe", child},
      {u"LumbDemo.dll", Bytes("a stored library: extracted beside the programs\n")},
      {u"readme.txt", Bytes("not a library: stays in the database\n")},
  };
  WriteInstalledDatabase(DatabaseFolder(program, kProgramDatabase), kProgramDatabase, 1, programs);
}

void WriteSettings(const DemoInstallationLayout& layout) {
  struct Family {
    const char* SettingsFile;
    const char* ListFile;
    const char* Folder;
    std::vector<const char*> Sections;
  };
  // Each family has its own settings and list file. Every section listed gets HomePath and
  // TempPath in a subfolder named after the family: for example, section Tavra6 gets
  // root/home/Vyr6/ and root/temp/Vyr6/.
  const Family families[] = {
      {"Vyr6.prog.ini", "Vyr6.db.ini", "Vyr6", {"Vyr6", "Vyr67", "Tavra6", "Tavra67"}},
      {"Vyr7.prog.ini", "Vyr7.db.ini", "Vyr7", {"Start", "Tavra7"}},
  };
  for (const Family& family : families) {
    const std::u16string settings = platform::FromPath(layout.Program / family.SettingsFile);
    for (const char* section : family.Sections) {
      WriteFolderSettings(settings, platform::FromUtf8(section),
                          Folder(layout.Home / family.Folder), Folder(layout.Temp / family.Folder));
    }
    // Both list files name both databases, ARCHIVE first, and neither gets a PathDb entry.
    const std::u16string list = platform::FromPath(layout.Program / family.ListFile);
    AddDatabaseToList(list, kArchiveDatabase);
    AddDatabaseToList(list, kProgramDatabase);
  }
}

// A Windows launcher is copied under the role names with its extension: links
// there need rights that a user does not have.
void LinkRoles(const fs::path& program, const fs::path& launcher) {
  // Only the extension decides between copying and linking. Links point at the absolute launcher
  // path, so they resolve whatever the working folder is. The links need no overwrite option
  // because MakeDemoInstallation has already removed the root.
  const bool windowsProgram = launcher.extension() == ".exe";
  for (const char* role : kRoleLinks) {
    if (windowsProgram) {
      fs::copy_file(launcher, program / (std::string(role) + ".exe"),
                    fs::copy_options::overwrite_existing);
    } else {
      fs::create_symlink(fs::absolute(launcher), program / role);
    }
  }
}

}  // namespace

DemoInstallationLayout DemoLayout(const fs::path& root) {
  return {root / "program", root / "home", root / "temp"};
}

void MakeDemoInstallation(const fs::path& root, std::span<const std::uint8_t> childProgram,
                          const std::optional<fs::path>& launcher) {
  const DemoInstallationLayout layout = DemoLayout(root);
  // The root is cleared before anything is created, so a rerun starts empty; anything else kept
  // under root is deleted too.
  fs::remove_all(root);
  fs::create_directories(layout.Program);
  // Filesystem calls here throw std::filesystem::filesystem_error, which derives from
  // std::runtime_error.
  WriteDatabases(layout.Program, childProgram);
  WriteSettings(layout);
  if (launcher) LinkRoles(layout.Program, *launcher);
}
