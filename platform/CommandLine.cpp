// SplitCommandLine: the Windows rules by which a started program's parameter
// text becomes its arguments, so that a child gets the same arguments here as
// there.
#include <string>

#include "ProgramStart.h"

namespace platform {

// Blanks and tabs outside quotes separate arguments. Backslashes are literal
// unless a quote follows: 2n backslashes and a quote give n backslashes and
// the quote opens or closes a quoted part; 2n+1 backslashes and a quote give n
// backslashes and a literal quote. In a run of quotes every third one counts
// as a literal quote, so "" inside a quoted part gives a quote and ends it.
std::vector<std::u16string> SplitCommandLine(std::u16string_view parameters) {
  std::vector<std::u16string> arguments;
  std::u16string current;
  bool inArgument = false;
  std::size_t backslashes = 0;
  int quotes = 0;  // quotes counted in the current run: odd = inside a quoted part
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const char16_t unit = parameters[i];
    if ((unit == u' ' || unit == u'\t') && quotes == 0) {
      current.append(backslashes, u'\\');
      backslashes = 0;
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      continue;
    }
    inArgument = true;
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit != u'"') {
      current.append(backslashes, u'\\');
      backslashes = 0;
      current += unit;
      continue;
    }
    current.append(backslashes / 2, u'\\');
    if (backslashes % 2 == 1) {
      current += u'"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    while (i + 1 < parameters.size() && parameters[i + 1] == u'"') {
      ++i;
      if (++quotes == 3) {
        current += u'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  current.append(backslashes, u'\\');
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace platform
