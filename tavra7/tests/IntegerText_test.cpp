/*
 * Pins the two integer parsers. LeadingInteger reads a number at the start of the text and answers
 * 0 or a clamped bound rather than failing. StrictInteger takes only a whole decimal number and
 * throws a PlatformError whose message names the text.
 */
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <climits>

#include "PlatformError.h"

namespace {

struct LeadingCase {
  std::u16string_view Text;
  int Value;
};

TEST(LeadingInteger, TakesTheNumberAtTheStartOrZero) {
  // Leading spaces are skipped but a tab is not, a lone sign gives 0, and values beyond the int
  // range stop at INT_MAX or INT_MIN instead of wrapping.
  const LeadingCase cases[] = {
      {u"6", 6},
      {u"  12", 12},
      {u"-5", -5},
      {u"+7", 7},
      {u"40", 40},
      {u"7 hours", 7},
      {u"3x", 3},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u" x5", 0},
      {u"\t5", 0},
      {u"2147483647", INT_MAX},
      {u"99999999999", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingInteger(c.Text), c.Value) << std::string(c.Text.begin(), c.Text.end());
  }
}

TEST(StrictInteger, AcceptsOnlyAWholeDecimalNumber) {
  EXPECT_EQ(StrictInteger(u"23"), 23);
  EXPECT_EQ(StrictInteger(u"-1"), -1);
  EXPECT_EQ(StrictInteger(u"+8"), 8);
  // A leading space passes but a trailing one throws, and "2147483648" throws instead of clamping
  // the way LeadingInteger does.
  EXPECT_EQ(StrictInteger(u" 8"), 8);
  EXPECT_EQ(StrictInteger(u"-2147483648"), INT_MIN);
  for (const std::u16string_view text :
       {u"x", u"", u"8 ", u"8x", u"-", u"1.5", u"2147483648", u"0x10"}) {
    EXPECT_THROW(StrictInteger(text), platform::PlatformError)
        << std::string(text.begin(), text.end());
  }
}

TEST(StrictInteger, NamesTheTextInItsMessage) {
  try {
    StrictInteger(u"x");
    FAIL() << "no error raised";
  } catch (const platform::PlatformError& error) {
    EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
  }
  try {
    // Non-ASCII text has to reach the message intact, not only ASCII.
    StrictInteger(u"чч");
    FAIL() << "no error raised";
  } catch (const platform::PlatformError& error) {
    EXPECT_STREQ(error.what(), "'чч' is not a valid integer value");
  }
}

}  // namespace
