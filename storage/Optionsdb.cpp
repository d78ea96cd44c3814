#include "Optionsdb.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Files.h"
#include "ProfileFile.h"
#include "Text.h"

namespace {

// A database name is the base name of its files, kept in 31 units.
constexpr std::size_t kMaxNameLength = 31;

std::u16string FolderOrDefault(const std::optional<std::u16string>& given,
                               const std::u16string& base, std::u16string_view sub) {
  std::u16string folder =
      given && !given->empty() ? platform::NormalizeSeparators(*given) : base + std::u16string(sub);
  platform::AppendSeparatorIfMissing(folder);
  return folder;
}

std::u16string Folder(std::u16string_view name) {
  std::u16string folder(name);
  platform::AppendSeparatorIfMissing(folder);
  return folder;
}

}  // namespace

TOptionsDb::TOptionsDb(std::u16string iniPath, std::u16string baseFolder,
                       std::optional<std::u16string> dbFolder,
                       std::optional<std::u16string> updFolder)
    : IniPath(std::move(iniPath)), BaseFolder(platform::NormalizeSeparators(baseFolder)) {
  platform::AppendSeparatorIfMissing(BaseFolder);
  DbFolder = FolderOrDefault(dbFolder, BaseFolder, u"Db");
  UpdFolder = FolderOrDefault(updFolder, BaseFolder, u"Upd");
  Read();
}

void TOptionsDb::Read() {
  const platform::ProfileFile file(IniPath);
  for (const std::u16string& name : file.ReadSections()) {
    if (name.size() > kMaxNameLength) continue;  // could not name a database
    DbEntry entry;
    entry.Name = name;
    entry.PathDb =
        platform::NormalizeSeparators(file.ReadString(name, u"PathDb", DbFolder + Folder(name)));
    entry.PathUpd = platform::NormalizeSeparators(file.ReadString(name, u"PathUpd", UpdFolder));
    entry.NoUpd = file.ReadString(name, u"NoUpd", u"0");
    // A lone surrogate (possible in a UTF-16 list file) names no file here and
    // would not read back from the child's UTF-8 list: the entry is passed over.
    if (!std::ranges::all_of(std::array{entry.Name, entry.PathDb, entry.PathUpd},
                             platform::IsWellFormedUtf16)) {
      continue;
    }
    List.Add(&Entries.emplace_back(std::move(entry)));
  }
}

std::vector<platform::ProfileFile::KeyValue> TOptionsDb::ChildValues() const {
  std::vector<platform::ProfileFile::KeyValue> values;
  for (const DbEntry& entry : Entries) {
    values.push_back(
        {entry.Name, u"PathDb",
         entry.PathDb.empty() ? BaseFolder + Folder(u"Db") + Folder(entry.Name) : entry.PathDb});
    values.push_back({entry.Name, u"PathUpd",
                      entry.PathUpd.empty() ? BaseFolder + Folder(u"Upd") : entry.PathUpd});
  }
  return values;
}

void TOptionsDb::Write(std::u16string_view path) const {
  // One read and one save for the whole list.
  platform::ProfileFile(std::u16string(path)).WriteStrings(ChildValues());
}

bool TOptionsDb::IsWrittenAt(std::u16string_view path) const {
  const std::optional<std::vector<std::uint8_t>> wanted =
      platform::ProfileFile::NewFileBytes(ChildValues());
  const std::optional<std::vector<std::uint8_t>> held = platform::ReadFileBytes(path);
  return wanted && held && *wanted == *held;
}
