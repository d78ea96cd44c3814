/*
 * Checks GetEnvironmentVariable on both platforms: a set value comes back whole, non-ASCII text
 * included, and an unset variable gives nothing. An empty value is told apart from an unset one
 * everywhere but Windows.
 */
#include "Environment.h"

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "Text.h"

using namespace platform;

namespace {

TEST(EnvironmentTest, VariablesTellSetFromUnset) {
  ScopedEnvironment environment;
  // The Cyrillic value has to survive the UTF-8 conversions on Linux and the wide _wgetenv path on
  // Windows.
  environment.Set("VYR_TEST_VALUE", "Значение");
  environment.Set("VYR_TEST_UNSET", std::nullopt);
  EXPECT_EQ(GetEnvironmentVariable(u"VYR_TEST_VALUE"), u"Значение");
  EXPECT_EQ(GetEnvironmentVariable(u"VYR_TEST_UNSET"), std::nullopt);
}

TEST(EnvironmentTest, VariablesTellUnsetFromEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << "the C runtime of Windows removes a variable set to an empty value";
#endif
  ScopedEnvironment environment;
  environment.Set("VYR_TEST_EMPTY", "");
  environment.Set("VYR_TEST_UNSET", std::nullopt);
  // A set but empty variable makes getenv return a pointer to "", not null, so the result is an
  // empty text rather than std::nullopt.
  EXPECT_EQ(GetEnvironmentVariable(u"VYR_TEST_EMPTY"), u"");
  EXPECT_EQ(GetEnvironmentVariable(u"VYR_TEST_UNSET"), std::nullopt);
}

}  // namespace
