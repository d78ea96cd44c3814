// The accepted sequence numbers in the home folder: one floor per publisher
// key and installation, the layout written and read back byte for byte, and
// every deviation read as no file at all.
#include "SignedSequences.h"

#include <gtest/gtest.h>

#include <string>

#include "Text.h"

namespace {

PublicKey KeyOf(std::uint8_t fill) {
  PublicKey key{};
  key.fill(fill);
  return key;
}

TEST(SignedSequencesTest, AFloorPerKeyAndInstallation) {
  SignedSequences sequences;
  sequences.Accept(KeyOf(1), u"/opt/a/Vyr6.db.ini", 20250101000000);
  sequences.Accept(KeyOf(1), u"/opt/a/Vyr6.db.ini", 5);  // lower: the floor stays
  sequences.Accept(KeyOf(1), u"/opt/b/Vyr6.db.ini", 3);
  sequences.Accept(KeyOf(2), u"/opt/a/Vyr6.db.ini", 7);
  EXPECT_EQ(20250101000000u, sequences.Highest(KeyOf(1), u"/opt/a/Vyr6.db.ini"));
  EXPECT_EQ(3u, sequences.Highest(KeyOf(1), u"/opt/b/Vyr6.db.ini"));
  EXPECT_EQ(7u, sequences.Highest(KeyOf(2), u"/opt/a/Vyr6.db.ini"));
  EXPECT_EQ(0u, sequences.Highest(KeyOf(2), u"/opt/b/Vyr6.db.ini"));
  EXPECT_EQ(0u, sequences.Highest(KeyOf(1), u"/opt/a/Vyr7.db.ini"));
}

// An installation's path may hold any unit a file name can: the line keeps
// "%", tabs, line breaks and the other control characters escaped.
TEST(SignedSequencesTest, TheTextReadsBackWithAnyPath) {
  const std::u16string paths[] = {u"/opt/a/Vyr6.db.ini", u"C:\\Vyr\\Vyr6.db.ini",
                                  u"/opt/100%/\tx\ny\r\x7F/Vyr6.db.ini", u"/opt/\u0416/%41"};
  SignedSequences sequences;
  std::uint64_t number = 1;
  for (const std::u16string& path : paths) sequences.Accept(KeyOf(9), path, number++);
  const std::string text = sequences.Text();
  EXPECT_NE(text.find("\t3\t/opt/100%25/%09x%0Ay%0D%7F/Vyr6.db.ini\n"), std::string::npos) << text;
  const SignedSequences read = SignedSequences::FromText(text);
  EXPECT_EQ(text, read.Text());
  number = 1;
  for (const std::u16string& path : paths) {
    EXPECT_EQ(number++, read.Highest(KeyOf(9), path)) << platform::ToUtf8(path);
  }
}

TEST(SignedSequencesTest, ATextThatDeviatesInAnyWayIsEmpty) {
  const std::string key = ToBase64(KeyOf(1));
  const std::string header = "vyr accepted sequences 1\n";
  const std::string good = header + key + "\t5\t/opt/a/Vyr6.db.ini\n";
  ASSERT_EQ(5u, SignedSequences::FromText(good).Highest(KeyOf(1), u"/opt/a/Vyr6.db.ini"));
  const std::string deviations[] = {
      "",
      "vyr signed sequences 1\n" + key + "\tru_vyr\t5\n",  // the first layout, per database
      header + key + "\t5\t/opt/a/Vyr6.db.ini",            // no last line feed
      header + key + "\t05\t/opt/a/Vyr6.db.ini\n",
      header + key + "\t\t/opt/a/Vyr6.db.ini\n",
      header + key + "\t18446744073709551616\t/opt/a/Vyr6.db.ini\n",
      header + key + "\t5\t\n",
      header + key + "\t5\n",
      header + key.substr(1) + "\t5\t/opt/a/Vyr6.db.ini\n",
      header + key + "\t5\t/opt/%2/x\n",        // a cut escape
      header + key + "\t5\t/opt/%41/x\n",       // an escape that need not be
      header + key + "\t5\t/opt/%0a/x\n",       // small hexadecimal digits
      header + key + "\t5\t/opt/\xff/x\n",      // not UTF-8
      good + key + "\t6\t/opt/a/Vyr6.db.ini\n"  // one installation twice
  };
  for (const std::string& text : deviations) {
    EXPECT_EQ(header, SignedSequences::FromText(text).Text()) << text;
  }
}

}  // namespace
