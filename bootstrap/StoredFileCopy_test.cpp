/*
 * Tests IsLibraryName, the plain-name checks and CopyStoredFileOut. The copy tests run against a
 * real installed database in a temporary folder, through a files-only host. Each copy uses a fresh
 * fixture manifest, so every target is treated as not extracted before and follows the copy rule.
 * The last test adds a signature record, so that copy runs under the publisher check, where the
 * decoded bytes must match the signed size and digest.
 */
#include "StoredFileCopy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "ExtractionManifest.h"
#include "FileHolder.h"
#include "FilesOnlyHost.h"
#include "MemoryStream.h"
#include "SignatureRecord.h"
#include "StorageWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

class StoredFileCopyTest : public ::testing::Test {
 protected:
  // The fixture stores three files: one with bytes, one with none, and one whose raw record cannot
  // be decompressed. Every copy test reads from these.
  void SetUp() override {
    std::filesystem::create_directories(Dir.Path() / "home");
    std::u16string errorText;
    ASSERT_EQ(0, CreateInstalledDatabase(Dir.Folder(), u"db", 1, errorText));
    TDbClass writable(Dir.Folder(), u"db", true);
    ASSERT_EQ(0, writable.GetStatus());
    // Stored as "Lib.DLL" but copied below as "lib.dll": the tests expect the stored name to be
    // found whatever its case.
    ASSERT_EQ(0, StoreFile(*writable.GetDocFile(), u"Lib.DLL", Bytes("stored library")));
    ASSERT_EQ(0, StoreFile(*writable.GetDocFile(), u"empty.dll", {}));
    // A record that is no bzip2 stream: its read fails.
    ASSERT_EQ(0, PutRawRecord(*writable.GetDocFile(), *MakeStoredFileKey(0, u"damaged.dll", 0),
                              Bytes("not compressed")));
  }

  std::filesystem::path Home(const char* name) const { return Dir.Path() / "home" / name; }
  // Ends in "/" because CopyStoredFileOut appends the name to homeDir as it is.
  std::u16string HomeFolder() const { return Dir.Folder() + u"home/"; }

  // Opens the database with false, unlike the writable handle in SetUp. Read and SignedFiles stay
  // null, so nothing needs confirming and no publisher check applies.
  CopyOutcome Copy(std::u16string_view name) {
    TDbClass database(Dir.Folder(), u"db", false);
    EXPECT_EQ(0, database.GetStatus());
    return CopyStoredFileOut(Host, CopySource{database}, Buffer, name, HomeFolder(), Manifest);
  }

  TempDir Dir;
  FilesOnlyHost Host;
  platform::MemoryStream Buffer;
  ExtractionManifest Manifest;
};

TEST(LibraryNameTest, ExtensionFromTheLastDotIgnoringCase) {
  const struct {
    std::u16string_view Name;
    bool IsLibrary;
  } cases[] = {
      {u"abc.dll", true},      {u"abc.DLL", true},   {u"a.b.Dll", true}, {u".dll", true},
      {u"abc.dll.bak", false}, {u"readme", false},   {u"dll", false},    {u"abc.dl", false},
      {u"abc.dlll", false},    {u"abc.dll ", false}, {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.IsLibrary, IsLibraryName(c.Name)) << platform::ToUtf8(c.Name);
  }
}

TEST(PlainFileNameTest, NamesThatCouldLeaveTheFolderAreNotPlain) {
  const std::u16string_view refused[] = {
      u"../x.dll",
      u"..\\x.dll",
      u"a\\..\\..\\x.dll",
      u"a/../../x.dll",
      u"/x.dll",
      u"\\x.dll",
      u"C:\\x.dll",
      u"",
      u".",
      u"..",
      u"x\u0001.dll",
      u"x\n.dll",
      std::u16string_view(u"x\0.dll", 6),
      u"x\xD800.dll",
      u"\xDFFFx.dll",
      u"x.dll\xD83D",
  };
  // Each name could reach outside the folder or holds a control unit, a NUL or an unpaired
  // surrogate.
  for (const auto name : refused) EXPECT_FALSE(platform::IsPlainFileName(name));
  for (const auto name :
       {u"x.dll", u"..x.dll", u"x..dll", u"Lumb.Loader.exe", u"\u0436.dll", u"\xD83D\xDE00.dll"}) {
    EXPECT_TRUE(platform::IsPlainFileName(name)) << platform::ToUtf8(name);
  }
}

// Names that the stored formats allow but that Windows would take for a
// device, a stream or another file: a stored file so named would be written
// there, so on Windows none is written.
TEST(PlainFileNameTest, NamesWindowsMapsElsewhereAreWrittenOnlyOffWindows) {
  const std::u16string_view elsewhere[] = {
      u"CON",        u"con.dll",          u"Nul.txt",
      u"AUX",        u"prn.exe",          u"COM1.dll",
      u"lpt9",       u"COM0.dll",         u"COM\u00B9.dll",
      u"CONIN$",     u"conout$.dll",      u"NUL .dll",
      u"CON.tar.gz", u"x.dll:evil",       u"Lumb.Loader.exe::$DATA",
      u"C:x.dll",    u"x?.dll",           u"x*.dll",
      u"x<.dll",     u"x>.dll",           u"x|.dll",
      u"x\".dll",    u"Lumb.Loader.exe.", u"Lumb.Loader.exe ",
  };
  for (const auto name : elsewhere) {
    EXPECT_TRUE(platform::IsNameWindowsMapsElsewhere(name)) << platform::ToUtf8(name);
    EXPECT_TRUE(platform::IsPlainFileName(name)) << platform::ToUtf8(name);
    // Plain in general, but plain here only where Windows file names do not apply.
    EXPECT_EQ(!platform::kWindowsFileNames, platform::IsPlainFileNameHere(name))
        << platform::ToUtf8(name);
  }
  for (const auto name : {u"CONSOLE.dll", u"COM10.dll", u"LPT.dll", u"xcon.dll", u"NULL",
                          u"COMA.dll", u".con", u"Lumb.Loader.exe", u"a b.dll"}) {
    EXPECT_FALSE(platform::IsNameWindowsMapsElsewhere(name)) << platform::ToUtf8(name);
    EXPECT_TRUE(platform::IsPlainFileNameHere(name)) << platform::ToUtf8(name);
  }
}

TEST_F(StoredFileCopyTest, ReplacesAnOldFileWithTheStoredOne) {
  std::ofstream(Home("lib.dll")) << "old version, longer than the stored one";
  // The old file is longer than the stored bytes, so the exact content after the copy shows that
  // no tail of the old file was left.
  EXPECT_EQ(CopyOutcome::Written, Copy(u"lib.dll"));
  EXPECT_EQ("stored library", ReadText(Home("lib.dll")));
  // The shared buffer ends empty, so it holds no stored bytes once the copy returns.
  EXPECT_EQ(0u, Buffer.Size());
}

TEST_F(StoredFileCopyTest, AFileInUseIsKept) {
  std::ofstream(Home("lib.dll")) << "running version";
  // Holding the file as a loaded program makes it in use. The copy then returns InUse and leaves
  // the running bytes.
  FileHolder holder(Home("lib.dll"), kLoadedUse);
  EXPECT_EQ(CopyOutcome::InUse, Copy(u"lib.dll"));
  EXPECT_EQ("running version", ReadText(Home("lib.dll")));
}

TEST_F(StoredFileCopyTest, AFileThatIsNotStoredOrEmptyLeavesNoTarget) {
  for (const char* name : {"missing.dll", "empty.dll"}) {
    std::ofstream(Home(name)) << "old";
    // Both read as zero bytes, so ReplaceTarget deletes the old target and reports NotReadable.
    EXPECT_EQ(CopyOutcome::NotReadable, Copy(platform::FromUtf8(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(Home(name))) << name;
  }
}

// The new bytes are decoded before the old file goes: a read that fails leaves
// the last good copy in place (and the outcome says nothing was written).
TEST_F(StoredFileCopyTest, AReadThatFailsLeavesTheOldFile) {
  std::ofstream(Home("damaged.dll")) << "last good copy";
  // The read returns a nonzero status, so ReplaceTarget stops before any removal and the old copy
  // stays.
  EXPECT_EQ(CopyOutcome::NotReadable, Copy(u"damaged.dll"));
  EXPECT_EQ("last good copy", ReadText(Home("damaged.dll")));
}

TEST_F(StoredFileCopyTest, AnUnsafeNameTouchesNothing) {
  std::ofstream(Dir.Path() / "x.dll") << "outside the home folder";
  // "../x.dll" is not plain, so the copy returns Refused before a target path is built.
  EXPECT_EQ(CopyOutcome::Refused, Copy(u"../x.dll"));
  EXPECT_EQ("outside the home folder", ReadText(Dir.Path() / "x.dll"));
}

// Under the publisher check the records of a stored file are read no further
// than its signed size takes (one more only looked at): a file that goes on
// beyond them is refused before the rest is read or decoded, while a stale
// record after a short chunk, which no reading reaches, changes nothing.
TEST_F(StoredFileCopyTest, UnderTheCheckNoMoreIsReadThanTheSignedSizeTakes) {
  const std::vector<std::uint8_t> full(kChunkSize, 'f');
  const auto signedAs = [](const std::vector<std::uint8_t>& bytes) {
    SignatureRecord record;
    record.Database = u"db";
    record.Files = {{u"a.dll", bytes.size(), DigestOf(bytes)}};
    return record;
  };
  std::vector<std::uint8_t> twoChunks = full;
  twoChunks.insert(twoChunks.end(), full.begin(), full.end());
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Signed;
    std::function<void(TDocFile&)> Store;
    CopyOutcome Outcome;
  };
  // Each case stores a.dll its own way and names the bytes it signs. Past the signed chunks, an
  // extra record refuses the file, while a record after a short last chunk is never read.
  const Case cases[] = {
      {"as signed", twoChunks,
       [&](TDocFile& f) { ASSERT_EQ(0, StoreFile(f, u"a.dll", twoChunks)); }, CopyOutcome::Written},
      {"a chunk more", twoChunks,
       [&](TDocFile& f) {
         ASSERT_EQ(0, StoreFile(f, u"a.dll", twoChunks));
         ASSERT_EQ(0, PutRecord(f, *MakeStoredFileKey(0, u"a.dll", 2), Bytes("more")));
       },
       CopyOutcome::NotSigned},
      {"20000 chunks where one short one was signed", Bytes("short"),
       [&](TDocFile& f) {
         std::uint32_t size = kChunkSize;
         std::vector<std::uint8_t> compressed(size);
         // Compress sets size to the compressed length, and the vector is cut to it. The chunk is
         // compressed once and stored raw under all 20000 keys, while only five bytes were signed.
         ASSERT_EQ(0, f.Compress(compressed, size, full));
         compressed.resize(size);
         for (std::uint32_t chunk = 0; chunk < 20000; ++chunk) {
           ASSERT_EQ(0, PutRawRecord(f, *MakeStoredFileKey(0, u"a.dll", chunk), compressed));
         }
       },
       CopyOutcome::NotSigned},
      {"a stale chunk after the short last one", Bytes("short"),
       [&](TDocFile& f) {
         ASSERT_EQ(0, StoreFile(f, u"a.dll", Bytes("short")));
         ASSERT_EQ(0, PutRecord(f, *MakeStoredFileKey(0, u"a.dll", 1), full));
       },
       CopyOutcome::Written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    {
      TDbClass writable(Dir.Folder(), u"db", true);
      // Removes the records of the case before, so each case sees only what its Store writes.
      ASSERT_EQ(0, DeleteStoredFile(*writable.GetDocFile(), u"a.dll"));
      c.Store(*writable.GetDocFile());
    }
    // Removes the home file left by the case before, so only this case's copy can have written it.
    std::filesystem::remove(Home("a.dll"));
    const SignatureRecord record = signedAs(c.Signed);
    TDbClass database(Dir.Folder(), u"db", false);
    ExtractionManifest manifest;
    // A fresh manifest, no Read, and the case's signature record, so the copy runs under the
    // publisher check.
    EXPECT_EQ(c.Outcome, CopyStoredFileOut(Host, CopySource{database, nullptr, &record}, Buffer,
                                           u"a.dll", HomeFolder(), manifest));
    const std::string written = ReadText(Home("a.dll"));
    // The home file holds exactly the signed bytes only when the outcome is Written.
    EXPECT_EQ(c.Outcome == CopyOutcome::Written,
              written == std::string(c.Signed.begin(), c.Signed.end()));
  }
}

}  // namespace
