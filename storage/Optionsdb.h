// The installation's database list: one DbEntry per section of the list file,
// in file order, and the child's copy of it with every folder resolved.
// TOptionsDb owns its entries; the list only points at them.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Mlist.h"
#include "ProfileFile.h"

struct DbEntry {
  std::u16string Name;     // section name = database name (at most 31 units)
  std::u16string PathDb;   // folder of the database's three files
  std::u16string PathUpd;  // folder of its updates
  std::u16string NoUpd;    // kept, passed on to nothing
};

class TOptionsDb {
 public:
  // dbFolder / updFolder: nothing or empty take BaseFolder + "Db/" and "Upd/".
  TOptionsDb(std::u16string iniPath, std::u16string baseFolder,
             std::optional<std::u16string> dbFolder = std::nullopt,
             std::optional<std::u16string> updFolder = std::nullopt);
  TOptionsDb(const TOptionsDb&) = delete;
  TOptionsDb& operator=(const TOptionsDb&) = delete;

  TMList<DbEntry>& GetList() { return List; }
  // Writes the child database list to path ("PathDb", "PathUpd" per entry).
  // Raises platform::PlatformError "Unable to write to <path>" on failure.
  void Write(std::u16string_view path) const;
  // True when the file at path already holds exactly the bytes Write leaves
  // in a new file there, so that rewriting it would change nothing.
  bool IsWrittenAt(std::u16string_view path) const;

 private:
  void Read();
  std::vector<platform::ProfileFile::KeyValue> ChildValues() const;

  std::deque<DbEntry> Entries;  // owns what List points at
  TMList<DbEntry> List;
  std::u16string IniPath;
  std::u16string BaseFolder;
  std::u16string DbFolder;
  std::u16string UpdFolder;
};
