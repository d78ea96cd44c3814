// Which installed database of a list this process has open right now, found
// through the process's open files (/proc/self/fd). The check runs the
// programs' own bootstraps and learns this way which database they picked,
// without a second copy of their rules. Linux only; elsewhere it finds none.
#pragma once

#include <map>
#include <optional>
#include <string>

class OpenDatabaseProbe {
 public:
  // docFile: the database's ".dbo" file; label: how the report names it.
  void Add(const std::u16string& docFile, const std::string& label);
  // The label of the first listed database whose document file is open.
  std::optional<std::string> operator()() const;

 private:
  std::map<std::string, std::string> Labels;  // canonical ".dbo" path -> label
};
