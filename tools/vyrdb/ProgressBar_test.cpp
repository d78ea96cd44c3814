/*
 * Compares the bar's exact output: when it draws, which updates it skips, how a shorter line is
 * padded, and that it stays silent before its delay or without a stream.
 */
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(ProgressBarTest, DrawsOnceTheDelayPassedAndEndsItsLine) {
  std::ostringstream out;
  ProgressBar bar({&out, std::chrono::milliseconds(0)}, "verify", 4);
  bar.Update(0, "a.exe");
  bar.Update(0, "a.exe");  // nothing changed: not drawn again
  // 2 of 4 gives 50%, which is 20 filled cells and 20 blank ones.
  bar.Update(2, "a.exe");
  // Same percent, but a new item, so it redraws.
  bar.Update(2, "b.dll");
  bar.Finish();
  const std::string empty(40, ' ');
  EXPECT_EQ(out.str(), "\rverify [" + empty + "] 0% a.exe" + "\rverify [" + std::string(20, '#') +
                           std::string(20, ' ') + "] 50% a.exe" + "\rverify [" +
                           std::string(20, '#') + std::string(20, ' ') + "] 50% b.dll" +
                           "\rverify [" + std::string(40, '#') + "] 100% b.dll\n");
}

TEST(ProgressBarTest, AQuickRunOrOneWithoutATerminalShowsNothing) {
  std::ostringstream out;
  ProgressBar quick({&out, std::chrono::hours(1)}, "store", 10);
  quick.Update(5, "x");
  quick.Finish();
  EXPECT_EQ(out.str(), "");
  // With a null stream, Update returns at once and Finish, with nothing shown, never writes.
  ProgressBar silent({nullptr, std::chrono::milliseconds(0)}, "store", 10);
  silent.Update(5, "x");
  silent.Finish();
}

TEST(ProgressBarTest, AShorterLineBlanksWhatTheLongerOneLeft) {
  std::ostringstream out;
  // A total of 0 shows 100% on the first draw.
  ProgressBar bar({&out, std::chrono::milliseconds(0)}, "sign", 0);
  bar.Update(0, "a-long-name.dll");
  bar.Update(0, "b.dll");
  const std::string text = out.str();
  const std::string second = text.substr(text.rfind('\r') + 1);
  // "a-long-name.dll" is 15 characters and "b.dll" is 5, so ten blanks pad the second line.
  EXPECT_EQ(second, "sign [" + std::string(40, '#') + "] 100% b.dll" + std::string(10, ' '));
}
