/*
 * Checks EqualIgnoringCase on capital and small pairs from each folded block, on units without a
 * one-to-one fold, on unrelated symbols, and on texts of different length.
 */
#include "CaseFold.h"

#include <gtest/gtest.h>

using platform::EqualIgnoringCase;

namespace {

TEST(CaseFoldTest, MatchesCapitalAndSmallLetters) {
  struct Case {
    std::u16string A, B;
    bool Equal;
  } cases[] = {
      {u"Lumb", u"LUMB", true},
      {u"PathDb", u"pathdb", true},
      {u"ÄÖÜ", u"äöü", true},
      {u"ĞŞŪĪŇŽ", u"ğşūīňž", true},
      {u"ŸĲ", u"ÿĳ", true},
      {u"ΑΩ", u"αω", true},
      {u"КИРИЛЛИЦА ЁЇЎ", u"кириллица ёїў", true},
      {u"ӘҒҚҢӨҰҮҺІ", u"әғқңөұүһі", true},
      {u"ӁӀ", u"ӂӏ", true},
      {u"İ", u"i", false},  // no one-to-one fold: left as it is
      {u"×", u"÷", false},
      {u"[", u"{", false},
      {u"ab", u"abc", false},
  };
  // Texts of different length compare unequal whatever their units.
  for (const Case& c : cases) EXPECT_EQ(EqualIgnoringCase(c.A, c.B), c.Equal);
}

}  // namespace
