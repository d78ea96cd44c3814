/*
 * Checks NearestCommand against the tool's ten commands with typos, swapped letters, prefixes,
 * upper case, and words that are too far away or too short to match.
 */
#include "CommandSuggestion.h"

#include <gtest/gtest.h>

#include <vector>

// "ext" and "cre" are more than two edits from every command and are found as the one prefix; "s"
// is at least three edits from all of them and begins two, so it yields none.
TEST(CommandSuggestionTest, AMistypedCommandNamesTheNearestOrNone) {
  const std::vector<std::string> commands{"create", "store",  "list", "extract", "info",
                                          "check",  "keygen", "sign", "verify",  "log"};
  const struct {
    const char* Word;
    const char* Nearest;  // empty: none
  } cases[] = {
      {"lst", "list"},
      {"lsit", "list"},
      {"verfy", "verify"},
      {"veriyf", "verify"},
      {"stroe", "store"},
      {"chekc", "check"},
      {"ext", "extract"},
      {"cre", "create"},
      {"keygne", "keygen"},
      {"infoo", "info"},
      {"lg", "log"},
      {"frobnicate", ""},
      {"s", ""},
      {"", ""},
      {"sing", "sign"},
      {"LIST", "list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    EXPECT_EQ(NearestCommand(c.Word, commands).value_or(""), c.Nearest);
  }
}
