/*
 * Turns an error text made of the head line "Error File <what> ( <code> )" and a reason into one
 * line "<what>: <reason>", dropping a leading "Class::call: ". Example: "Error File docs.dbo ( 22
 * )" with "Dbc::get: Key not found (EOF)." gives "docs.dbo: Key not found (EOF).".
 */
#include "FailureText.h"

#include <algorithm>

namespace {

std::u16string OneLine(std::u16string_view text) {
  std::u16string line(text);
  std::replace(line.begin(), line.end(), u'\n', u' ');
  return line;
}

}  // namespace

std::u16string FailureText(std::u16string_view errorText) {
  constexpr std::u16string_view kHead = u"Error File ";
  const std::size_t lineEnd = errorText.find(u'\n');
  const std::u16string_view first = errorText.substr(0, lineEnd);
  const std::size_t codeAt = first.rfind(u" ( ");
  // Any other shape, including "Error File ( 1 )" with nothing before " ( ", comes back whole with
  // newlines turned to spaces.
  if (lineEnd == std::u16string_view::npos || !first.starts_with(kHead) ||
      codeAt == std::u16string_view::npos || codeAt < kHead.size()) {
    return OneLine(errorText);
  }
  std::u16string_view reason = errorText.substr(lineEnd + 1);
  // "Db::open: ", "Dbc::get: ": the call, which tells an administrator nothing.
  const std::size_t call = reason.find(u": ");
  if (call != std::u16string_view::npos &&
      reason.substr(0, call).find(u"::") != std::u16string_view::npos) {
    reason.remove_prefix(call + 2);
  }
  return std::u16string(first.substr(kHead.size(), codeAt - kHead.size())) + u": " +
         OneLine(reason);
}
