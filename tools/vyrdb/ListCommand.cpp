// vyrdb list: the stored files of a database with their size and chunk count,
// as a table or as JSON.
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "Text.h"

void ListCommand(const ListOptions& options, std::ostream& out) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  const auto opened = OpenDatabase(database, false);
  std::vector<StoredFileInfo> files;
  TDocFile& document = *opened->GetDocFile();
  if (document.DescribeStoredFiles(files) != 0) {
    throw CommandError("cannot list " + platform::ToUtf8(DatabasePath(database)) + ": " +
                       OneLine(document.GetErrorText()));
  }
  if (options.Json) {
    nlohmann::json list = nlohmann::json::array();
    for (const StoredFileInfo& file : files) {
      list.push_back(
          {{"name", platform::ToUtf8(file.Name)}, {"size", file.Size}, {"chunks", file.Chunks}});
    }
    out << list.dump(2) << '\n';
    return;
  }
  out << std::setw(12) << "size" << std::setw(8) << "chunks"
      << "  name\n";
  for (const StoredFileInfo& file : files) {
    out << std::setw(12) << file.Size << std::setw(8) << file.Chunks << "  " << Printable(file.Name)
        << '\n';
  }
}
