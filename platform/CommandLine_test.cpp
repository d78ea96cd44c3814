#include <gtest/gtest.h>

#include "ProgramStart.h"
#include "Text.h"

using platform::SplitCommandLine;

namespace {

TEST(SplitCommandLineTest, FollowsTheWindowsRules) {
  struct Case {
    std::u16string Parameters;
    std::vector<std::u16string> Arguments;
  } cases[] = {
      {u"", {}},
      {u"   \t ", {}},
      {u" 2 ru 6", {u"2", u"ru", u"6"}},
      {u"a   b\tc", {u"a", u"b", u"c"}},
      {uR"("two  blanks" x)", {u"two  blanks", u"x"}},
      {uR"("")", {u""}},
      {uR"(a "" b)", {u"a", u"", u"b"}},
      {uR"(ab"c d"ef)", {u"abc def"}},
      {uR"("unclosed quote)", {u"unclosed quote"}},
      {uR"(a\b c\\)", {uR"(a\b)", uR"(c\\)"}},
      {uR"(a\"b)", {uR"(a"b)"}},        // 2n+1 backslashes: n and a literal quote
      {uR"(a\\"b c")", {uR"(a\b c)"}},  // 2n backslashes: n and the quote groups
      {uR"(a\\\"b c)", {uR"(a\"b)", u"c"}},
      {uR"("C:\Program Files\")", {uR"(C:\Program Files")"}},
      {uR"("a""b" c)", {uR"(a"b c)"}},  // "" in a quoted part: a quote, the part ends
      {uR"(a"b"" c d)", {uR"(ab")", u"c", u"d"}},
      {uR"(""" x)", {uR"(")", u"x"}},
      {u"\"Ж ж\" ж", {u"Ж ж", u"ж"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Parameters));
    EXPECT_EQ(SplitCommandLine(c.Parameters), c.Arguments);
  }
}

}  // namespace
