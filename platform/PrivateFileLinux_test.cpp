// A file is its owner's alone by its mode bits: a new private file is, and
// any bit for the group or others makes it not, as ssh judges a key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "NewPrivateFile.h"
#include "TempDir.h"
#include "Text.h"

namespace {

TEST(PrivateFileTest, ANewPrivateFileIsPrivateAndAnyBitForOthersIsNot) {
  const TempDir dir;
  const std::u16string path = dir.Folder() + u"secret";
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(std::nullopt, platform::WriteNewPrivateFile(path, bytes));
  EXPECT_EQ(std::nullopt, platform::WhyNotPrivate(path));
  const struct {
    mode_t Mode;
    const char* Why;  // empty: private
  } cases[] = {
      {0600, ""},
      {0400, ""},
      {0700, ""},
      {0640, "its mode 0640 lets others than its owner in"},
      {0604, "its mode 0604 lets others than its owner in"},
      {0602, "its mode 0602 lets others than its owner in"},
      {0610, "its mode 0610 lets others than its owner in"},
      {0601, "its mode 0601 lets others than its owner in"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, chmod(platform::ToUtf8(path).c_str(), c.Mode));
    EXPECT_EQ(std::string(c.Why), platform::WhyNotPrivate(path).value_or("")) << c.Mode;
  }
  EXPECT_EQ(std::nullopt, platform::WhyNotPrivate(dir.Folder() + u"missing"));
}

}  // namespace
