#include "DatabaseAccess.h"

#include <algorithm>

#include "CommandError.h"
#include "Dbclass.h"
#include "Text.h"

std::unique_ptr<TDbClass> OpenDatabase(const DatabaseName& database, bool writable) {
  auto opened = std::make_unique<TDbClass>(database.Folder, database.Name, writable);
  if (opened->GetStatus() != 0) {
    throw CommandError("cannot open " + platform::ToUtf8(DatabasePath(database)) + ": " +
                       OneLine(opened->GetErrorText()) + " (status " +
                       std::to_string(opened->GetStatus()) + ")");
  }
  return opened;
}

std::string OneLine(std::u16string_view text) {
  std::string line = platform::ToUtf8(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

std::string Printable(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    if (unit < 0x20 || unit == 0x7F) unit = u'?';
  }
  return platform::ToUtf8(shown);
}
