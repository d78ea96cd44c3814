// The edited text answers as a fresh reading of its bytes would: after every
// edit the kept line and section index must agree with a new parse.
#include "ProfileText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Text.h"

using platform::ProfileText;

namespace {

// Copies each char as one byte, so a start holding NUL bytes has to be built with an explicit
// length, as the UTF-16 start is (11 bytes).
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

struct Edit {
  std::u16string Section, Key, Value;
};

// Every name that occurs in the cases, asked for after each edit.
const std::u16string kSections[] = {u"A", u"a", u"B", u"C", u"D", u"Новый", u""};
const std::u16string kKeys[] = {u"k", u"K", u"n", u"m", u""};

// A new ProfileText built from the edited bytes parses from scratch, so any drift in the kept
// lines or section index shows up as a difference; every section and key pair from the two lists
// is asked for, including pairs that were never set.
void ExpectSameAsFreshReading(const ProfileText& edited) {
  const ProfileText fresh(edited.Bytes());
  EXPECT_EQ(edited.Sections(), fresh.Sections());
  for (const std::u16string& section : kSections) {
    for (const std::u16string& key : kKeys) {
      EXPECT_EQ(edited.Find(section, key), fresh.Find(section, key))
          << platform::ToUtf8(section) << "/" << platform::ToUtf8(key);
    }
  }
}

TEST(ProfileTextTest, EditsKeepTheIndexInStepWithAFreshReading) {
  // The order matters: "a" after "A" and "K" after "k" reach names already present in another
  // case, and the empty section and key and the Cyrillic section reach the edges of name matching
  // and encoding.
  const std::vector<Edit> edits = {
      {u"A", u"k", u"1"},          {u"B", u"n", u"2"}, {u"a", u"m", u"3"},     {u"C", u"k", u"4"},
      {u"A", u"K", u"long value"}, {u"B", u"k", u""},  {u"Новый", u"k", u"5"}, {u"D", u"", u"6"},
      {u"", u"k", u"7"},           {u"C", u"m", u"8"}, {u"A", u"n", u"9"},
  };
  struct Start {
    const char* Name;
    std::string Bytes;
  } starts[] = {
      {"empty", ""},
      {"duplicate sections and keys", "[A]\nk=0\n[B]\n\n[a]\nk=x\n[A]\nm=y\n"},
      {"keys before any section, blank lines", "k=top\n\n[B]\nn=1\n\n\n[C]\n"},
      {"last line without line end", "[C]\nk=1"},
      {"last line is a section without line end", "[B]\n[C]"},
      {"CRLF and junk", "junk\r\n; c\r\n[A]\r\nk=1\r\n\r\n"},
      {"UTF-16 with a stray last byte", std::string("\xFF\xFE[\0B\0]\0\n\0x", 11)},
  };
  // Each start goes through the whole list in order, so each edit meets the lines the earlier ones
  // left.
  for (const Start& start : starts) {
    SCOPED_TRACE(start.Name);
    ProfileText text(Bytes(start.Bytes));
    for (const Edit& edit : edits) {
      SCOPED_TRACE(platform::ToUtf8(edit.Section + u"/" + edit.Key));
      text.Set(edit.Section, edit.Key, edit.Value);
      // The value just set must read back at once, before it is compared with a fresh reading.
      EXPECT_EQ(text.Find(edit.Section, edit.Key), edit.Value);
      ExpectSameAsFreshReading(text);
    }
  }
}

}  // namespace
