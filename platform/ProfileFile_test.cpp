/*
 * Tests ProfileFile against real files in a fresh temporary folder for each test, so File starts
 * out missing. Reads are checked against the trimming, case and duplicate rules, against every
 * supported encoding and line end, and against odd or very large input. Writes are compared byte
 * for byte with the whole expected file, then read back through the same object and through a new
 * one. Failure cases check the exact error message and that the file's bytes stayed the same.
 */
#include "ProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatformError.h"
#include "SettingsFileBytes.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;
using platform::FromPath;
using platform::PlatformError;
using platform::ProfileFile;

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  TempDir Dir;
  // Only a path: each test creates the file itself, with WriteText or through a write.
  fs::path File = Dir.Path() / "settings.ini";
  std::u16string Path() const { return FromPath(File); }
};

// The sample holds a comment, a key before any section, a padded key, an empty value, a line
// without "=", keys that differ only in case, a second section that differs only in case,
// non-ASCII names, blanks inside brackets and a header without "]".
const std::string kSample =
    "; comment line\n"
    "key=outside any section\n"
    "[Lumb]\n"
    "  TempPath =  /tmp/x/  \n"
    "Empty=\n"
    "no equals sign here\n"
    "Dup=first\n"
    "dup=second\n"
    "[Other]\n"
    "Key=other\n"
    "[lumb]\n"
    "Late=in the duplicate section\n"
    "[Кириллица]\n"
    "Ключ=значение\n"
    "[ Spaced ]\n"
    "a = b = c\n"
    "[Unclosed\n"
    "k=v\n";

TEST_F(ProfileFileTest, ReadsValuesByTheRules) {
  WriteText(File, kSample);
  const ProfileFile ini(Path());
  struct Case {
    std::u16string Section, Key, Expected;
  } cases[] = {
      {u"Lumb", u"TempPath", u"/tmp/x/"},  // trimmed on both sides
      {u"LUMB", u"temppath", u"/tmp/x/"},  // case of names does not matter
      {u"Lumb", u"Empty", u""},            // present and empty: not the default
      {u"Lumb", u"Missing", u"<default>"},
      {u"Missing", u"TempPath", u"<default>"},
      {u"Lumb", u"Dup", u"first"},       // the first duplicate key counts
      {u"Lumb", u"Late", u"<default>"},  // only the first duplicate section counts
      {u"Lumb", u"no equals sign here", u"<default>"},
      {u"Other", u"KEY", u"other"},
      {u"кириллица", u"КЛЮЧ", u"значение"},
      {u"Spaced", u"a", u"b = c"},  // the first "=" separates
      {u"Unclosed", u"k", u"v"},
      {u"", u"key", u"<default>"},  // lines before any section belong to none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.Section + u"/" + c.Key));
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, u"<default>"), c.Expected);
  }
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::u16string>{u"Lumb", u"Other", u"Кириллица", u"Spaced", u"Unclosed"}));
}

TEST_F(ProfileFileTest, ReadsEveryEncodingAndLineEnd) {
  const std::string body = "[Sec]\r\nKey=Значение\r\n";
  // In the last variant the CR does not end the line, so the header line is "[Sec]\rjunk". Its
  // name still reads as "Sec" because the name ends at "]".
  const std::string variants[] = {
      body,
      "\xEF\xBB\xBF" + body,
      Utf16Le(body),
      "[Sec]\nKey=Значение",  // LF, no final line end
      "[Sec]\rjunk\nKey=Значение\n",
  };
  for (const std::string& bytes : variants) {
    WriteText(File, bytes);
    EXPECT_EQ(ProfileFile(Path()).ReadString(u"sec", u"key", u""), u"Значение");
  }
}

TEST_F(ProfileFileTest, OddFilesNeverBreakTheReader) {
  std::string binary;
  // One mebibyte of mixed byte values, one byte per loop step.
  for (unsigned i = 0; i < 1u << 20; ++i) binary += static_cast<char>((i * 7919u) >> 3);
  // One 8 MiB line with no break; the check after the loop makes sure the key that follows it is
  // still found.
  const std::string huge = "[S]\n" + std::string(8 << 20, 'x') + "\nk=v\n";
  const std::string cases[] = {
      "",
      binary,
      huge,
      "\xFF\xFE",
      "\xFF\xFE[\0S\0]",
      "\xEF\xBB\xBF",
      "[",
      "=",
      "[]\n=\n",
      std::string("[S]\nk=\0v\n", 9),
  };
  for (const std::string& bytes : cases) {
    WriteText(File, bytes);
    const ProfileFile ini(Path());
    // The results are ignored: these cases only need reading to finish without a crash.
    ini.ReadSections();
    ini.ReadString(u"S", u"k", u"");
  }
  WriteText(File, huge);
  EXPECT_EQ(ProfileFile(Path()).ReadString(u"S", u"K", u""), u"v");
}

TEST_F(ProfileFileTest, MissingOrUnreadableFileReadsAsEmpty) {
  EXPECT_EQ(ProfileFile(Path()).ReadString(u"S", u"k", u"d"), u"d");
  // A folder at the path exists but cannot be read as a file, and it reads as empty instead of
  // raising.
  fs::create_directory(File);
  EXPECT_TRUE(ProfileFile(Path()).ReadSections().empty());
}

// A write changes the one line it sets, or adds lines, and keeps every other
// byte: the whole file is compared with what is expected.
TEST_F(ProfileFileTest, WriteChangesOnlyWhatItSets) {
  // In the first case the padded "  TempPath = old " becomes "TempPath=/new/" and keeps its CR LF.
  // The name keeps the file's spelling, not "TEMPPATH", and the leading blanks go, because only
  // the line's content is rewritten from its name and the new value.
  struct Case {
    const char* Name;
    std::string Before;
    std::u16string Section, Key, Value;
    std::string After;
  } cases[] = {
      {"replace keeps the line end and neighbours",
       "; c\r\n[Lumb]\r\n  TempPath = old \r\nOther=1\r\n", u"lumb", u"TEMPPATH", u"/new/",
       "; c\r\n[Lumb]\r\nTempPath=/new/\r\nOther=1\r\n"},
      {"replace the first duplicate only", "[S]\nk=1\nk=2\n", u"S", u"k", u"x", "[S]\nk=x\nk=2\n"},
      {"add key after the last filled line, before blank lines", "[A]\na=1\n\n[B]\nb=2\n", u"A",
       u"n", u"v", "[A]\na=1\nn=v\n\n[B]\nb=2\n"},
      {"add key to the last section without a final line end", "[A]\na=1", u"a", u"n", u"v",
       "[A]\na=1\nn=v"},
      {"add key in CRLF style", "[A]\r\na=1\r\n", u"A", u"n", u"v", "[A]\r\na=1\r\nn=v\r\n"},
      {"append section", "[A]\na=1\n", u"B", u"k", u"v", "[A]\na=1\n[B]\nk=v\n"},
      {"append section after a last line without line end", "[A]\r\na=1", u"B", u"k", u"v",
       "[A]\r\na=1\r\n[B]\r\nk=v\r\n"},
      {"junk and binary bytes stay", "\x01\xFF\xFE junk\n[S]\nk=1\n\xC3\x28\n", u"S", u"k", u"2",
       "\x01\xFF\xFE junk\n[S]\nk=2\n\xC3\x28\n"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\nk=1\n", u"S", u"k", u"Ж",
       "\xEF\xBB\xBF[S]\nk=\xD0\x96\n"},
      {"UTF-16LE", Utf16Le("[S]\r\nk=1\r\n"), u"S", u"n", u"Ж", Utf16Le("[S]\r\nk=1\r\nn=Ж\r\n")},
      {"an empty file is written as a new one", "", u"S", u"k", u"Ж",
       NewFileBytes("[S]\nk=\xD0\x96\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(File, c.Before);
    ProfileFile ini(Path());
    ini.WriteString(c.Section, c.Key, c.Value);
    EXPECT_EQ(ReadText(File), c.After);
    // Checks the object's cached text after the write, and then a fresh read of the saved file.
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, u"<default>"), c.Value);
    EXPECT_EQ(ProfileFile(Path()).ReadString(c.Section, c.Key, u"<default>"), c.Value);
  }
}

// Names are read trimmed, so they are matched and written trimmed: a name with
// blanks around it reads back and a second write finds the first one's line.
TEST_F(ProfileFileTest, NamesWithBlanksAroundThemReadBack) {
  ProfileFile ini(Path());
  // The tab and spaces are trimmed, so the second write finds this line and the third adds its key
  // to the same section.
  ini.WriteString(u" Lumb\t", u"  TempPath ", u"/t/");
  ini.WriteString(u"Lumb", u"TempPath", u"/u/");
  ini.WriteString(u" Lumb ", u" Other", u"1");
  EXPECT_EQ(ReadText(File), NewFileBytes("[Lumb]\nTempPath=/u/\nOther=1\n"));
  const ProfileFile reread(Path());
  EXPECT_EQ(reread.ReadString(u" Lumb ", u" TempPath\t", u""), u"/u/");
  EXPECT_EQ(reread.ReadString(u"lumb", u"other", u""), u"1");
  EXPECT_EQ(reread.ReadSections(), std::vector<std::u16string>{u"Lumb"});
}

// UTF-16 holds a lone surrogate exactly, so there it is written and reads back.
TEST_F(ProfileFileTest, LoneSurrogateRoundTripsInAUtf16File) {
  // The file is UTF-16, so the lone surrogate passes the readback check; in a UTF-8 file the same
  // write is refused, as the next test shows.
  WriteText(File, Utf16Le("[S]\r\n"));
  const std::u16string section = u"S\xD800";
  ProfileFile(Path()).WriteString(section, u"k", u"\xDC01");
  ProfileFile(Path()).WriteString(section, u"n", u"v");
  const ProfileFile reread(Path());
  EXPECT_EQ(reread.ReadString(section, u"k", u""), u"\xDC01");
  // "S" and "S\xD800" are different names, so the first write appended a new section, and the
  // second write found that section again through the index.
  EXPECT_EQ(reread.ReadSections(), (std::vector<std::u16string>{u"S", section}));
}

TEST_F(ProfileFileTest, WriteCreatesTheFileAndKeepsLaterChangesOfOthers) {
  ProfileFile ini(Path());
  ini.WriteString(u"Lumb", u"TempPath", u"/t/");
  EXPECT_EQ(ReadText(File), NewFileBytes("[Lumb]\nTempPath=/t/\n"));
  // Someone else changes the file: the next write reads it again first.
  WriteText(File, "[Lumb]\nTempPath=/t/\nAdded=1\n");
  ini.WriteString(u"Lumb", u"TempPath", u"/u/");
  EXPECT_EQ(ReadText(File), "[Lumb]\nTempPath=/u/\nAdded=1\n");
}

TEST_F(ProfileFileTest, FailedWriteRaisesAndLeavesTheFileAlone) {
  const std::string before = "[S]\nk=1\n";
  WriteText(File, before);
  const std::string expected = "Unable to write to " + File.string();
  struct Case {
    const char* Name;
    std::u16string Section, Key, Value;
  } refused[] = {
      {"line break in value", u"S", u"k", u"a\nb"},
      {"carriage return in key", u"S", u"k\r", u"v"},
      {"line break in section", u"S\n[T", u"k", u"v"},
      {"bracket in section", u"S]x", u"k", u"v"},
      {"equals in key", u"S", u"a=b", u"v"},
      {"key opening a section", u"S", u"[T]", u"v"},
      {"key starting a comment", u"S", u";k", u"v"},
      {"key opening a section after blanks", u"S", u"  [T]", u"v"},
      {"key starting a comment after a tab", u"S", u"\t;k", u"v"},
      {"lone surrogate in section of a UTF-8 file", u"S\xD800", u"k", u"v"},
      {"lone surrogate in key", u"S", u"\xDC00k", u"v"},
      {"lone surrogate in value", u"S", u"k", u"v\xD83D"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.Name);
    ProfileFile ini(Path());
    try {
      ini.WriteString(c.Section, c.Key, c.Value);
      // Reached only when WriteString returned without raising.
      ADD_FAILURE() << "no error raised";
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // The file's bytes must be unchanged after every refused write.
    EXPECT_EQ(ReadText(File), before);
  }

  // A folder where the file should be, and a path below a regular file.
  const fs::path folder = Dir.Path() / "folder.ini";
  fs::create_directory(folder);
  // A folder in place of the file, and a path whose parent is a regular file: either way the write
  // fails and the error names the target.
  for (const fs::path& target : {folder, File / "below.ini"}) {
    ProfileFile ini(FromPath(target));
    try {
      ini.WriteString(u"S", u"k", u"v");
      ADD_FAILURE() << "no error raised for " << target;
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.what(), "Unable to write to " + target.string());
    }
  }
  EXPECT_EQ(ReadText(File), before);
  // The failed write created nothing inside the folder.
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
