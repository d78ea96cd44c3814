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

std::string OpenFailure(std::u16string_view errorText) {
  constexpr std::u16string_view kHead = u"Error File ";
  const std::size_t lineEnd = errorText.find(u'\n');
  const std::u16string_view first = errorText.substr(0, lineEnd);
  const std::size_t codeAt = first.rfind(u" ( ");
  if (lineEnd == std::u16string_view::npos || !first.starts_with(kHead) ||
      codeAt == std::u16string_view::npos || codeAt < kHead.size()) {
    return OneLine(errorText);
  }
  std::u16string_view reason = errorText.substr(lineEnd + 1);
  const std::size_t call = reason.find(u": ");
  if (call != std::u16string_view::npos &&
      reason.substr(0, call).find(u"::") != std::u16string_view::npos) {
    reason.remove_prefix(call + 2);
  }
  return Printable(first.substr(kHead.size(), codeAt - kHead.size())) + ": " + OneLine(reason);
}

std::string Printable(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    if (unit < 0x20 || unit == 0x7F) unit = u'?';
  }
  return platform::ToUtf8(shown);
}
