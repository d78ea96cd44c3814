/*
 * Checks FailureText on a table of error texts, each paired with the line it should show: the
 * handle's form, reasons over several lines, texts of another form, and the empty text.
 */
#include "FailureText.h"

#include <gtest/gtest.h>

#include "Text.h"

TEST(FailureTextTest, NamesTheFileAndTheReasonOfAnErrorText) {
  // A file name may itself hold " ( b )": the name ends only at the last status group on the first
  // line.
  const struct {
    std::u16string ErrorText;
    std::u16string Shown;
  } cases[] = {
      {u"Error File /db/RU.dbo ( 13 )\nDb::open: Permission denied",
       u"/db/RU.dbo: Permission denied"},
      {u"Error File /db/RU.dbt ( 22 )\nDb::open: Damaged database file: page size 0",
       u"/db/RU.dbt: Damaged database file: page size 0"},
      {u"Error File /db/RU.dbo ( -30988 )\nDbc::get: Key not found (EOF).",
       u"/db/RU.dbo: Key not found (EOF)."},
      {u"Error File /db/a ( b ).dbo ( -1001 )\nstd::bad_alloc", u"/db/a ( b ).dbo: std::bad_alloc"},
      {u"Error File /db/RU.dbo ( 2 )\n", u"/db/RU.dbo: "},
      {u"Error File /db/RU.dbo ( 5 )\nread: Input/output error\nagain",
       u"/db/RU.dbo: read: Input/output error again"},
      {u"No such file\nat all", u"No such file at all"},
      {u"Error File without a code\nDb::open: x", u"Error File without a code Db::open: x"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE takes narrow text, so the expected line goes in as UTF-8 to name the failing
    // case.
    SCOPED_TRACE(platform::ToUtf8(c.Shown));
    EXPECT_EQ(FailureText(c.ErrorText), c.Shown);
  }
}
