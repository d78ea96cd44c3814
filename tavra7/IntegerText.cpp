/*
 * Both readers share one parser. ParseLeading skips blanks, takes a sign and digits, and records
 * whether digits were seen, whether the value left the int range, and where the digits end.
 * LeadingInteger keeps only the saturated value, while StrictInteger also demands digits up to the
 * end of the text.
 */
#include "IntegerText.h"

#include <limits>
#include <string>

#include "PlatformError.h"
#include "Text.h"

namespace {

struct ParsedInteger {
  long long Value = 0;
  bool HasDigits = false;
  bool Overflow = false;
  std::size_t End = 0;  // position after the last digit read
};

ParsedInteger ParseLeading(std::u16string_view text) {
  ParsedInteger parsed;
  std::size_t position = 0;
  while (position < text.size() && text[position] == u' ') ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
    negative = text[position] == u'-';
    ++position;
  }
  // kLimit is INT_MAX + 1, so "-2147483648" stays exact: the magnitude is capped at kLimit and
  // then negated.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  for (; position < text.size() && text[position] >= u'0' && text[position] <= u'9'; ++position) {
    parsed.HasDigits = true;
    // Digits after an overflow are still consumed, so End lands after them, but Value stops
    // growing and cannot overflow long long.
    if (!parsed.Overflow) {
      parsed.Value = parsed.Value * 10 + (text[position] - u'0');
      if (parsed.Value > kLimit) parsed.Overflow = true;
    }
  }
  if (parsed.Overflow) parsed.Value = kLimit;
  if (negative) parsed.Value = -parsed.Value;
  // "2147483648" reaches kLimit and becomes INT_MAX. "-2147483649" is capped at kLimit and negated
  // to INT_MIN. Overflow is set in both cases.
  if (parsed.Value > std::numeric_limits<int>::max()) {
    parsed.Value = std::numeric_limits<int>::max();
    parsed.Overflow = true;
  }
  parsed.End = position;
  return parsed;
}

}  // namespace

int LeadingInteger(std::u16string_view text) {
  const ParsedInteger parsed = ParseLeading(text);
  return parsed.HasDigits ? static_cast<int>(parsed.Value) : 0;
}

int StrictInteger(std::u16string_view text) {
  const ParsedInteger parsed = ParseLeading(text);
  // Trailing text such as "12 " or "12a" leaves End short of the size; a bare "-" has no digits.
  if (!parsed.HasDigits || parsed.Overflow || parsed.End != text.size()) {
    throw platform::PlatformError("'" + platform::ToUtf8(text) + "' is not a valid integer value");
  }
  return static_cast<int>(parsed.Value);
}
