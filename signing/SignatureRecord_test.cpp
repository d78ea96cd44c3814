// The signature record's codec: the layout byte by byte, a round trip, and the
// strict parser's refusals (every cut and every changed byte of a real record).
#include "SignatureRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Hashes the text's bytes without its terminator.
Digest DigestOfText(std::string_view text) {
  return DigestOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The file names are lower case and ascending ("a.dll" before "lumb.loader.exe"). The capitals in
// the database name are allowed because only file names must be lower case.
SignatureRecord TwoFiles() {
  SignatureRecord record;
  record.Database = u"RU_VYR";
  record.Group = 1;
  record.Sequence = 7;
  record.Files = {{u"a.dll", 3, DigestOfText("abc")},
                  {u"lumb.loader.exe", 5, DigestOfText("hello")}};
  return record;
}

// One seed per process, so every test signs and verifies with the same key.
const SecretSeed& Publisher() {
  static const SecretSeed seed = SecretSeed::Generate();
  return seed;
}

TEST(SignatureRecordTest, LayoutIsLittleEndianFieldByField) {
  SignatureRecord record;
  record.Database = u"Db";
  record.Group = -2;
  record.Sequence = 0x0102030405060708;
  record.Files = {{u"x", 0x1122, DigestOfText("")}};
  const Bytes bytes = EncodeSignedRecord(record, Publisher());
  // Each field is little-endian: the name "Db" is a length byte 2 and then the units 'D',0,'b',0.
  // Group -2 becomes FE FF FF FF, the sequence's bytes appear reversed, and size 0x1122 appears as
  // 22 11.
  const Bytes head = {'V',  'S',  'I',  'G',  2,    0,                  // magic, version 2
                      2,    'D',  0,    'b',  0,                        // database name
                      0xFE, 0xFF, 0xFF, 0xFF,                           // group
                      8,    7,    6,    5,    4,    3, 2, 1,            // sequence
                      1,    0,    0,    0,                              // one file
                      1,    'x',  0,    0x22, 0x11, 0, 0, 0, 0, 0, 0};  // name, size
  // The whole record is the head, then the 32-byte hash, then the 64-byte signature.
  ASSERT_EQ(head.size() + 32 + 64, bytes.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  const Digest empty = DigestOfText("");
  EXPECT_TRUE(std::equal(empty.begin(), empty.end(), bytes.begin() + head.size()));
}

TEST(SignatureRecordTest, RoundTripAndLookup) {
  const ReadRecord read =
      DecodeSignedRecord(EncodeSignedRecord(TwoFiles(), Publisher()), Publisher().Public());
  ASSERT_EQ(RecordState::Valid, read.State);
  EXPECT_EQ(TwoFiles(), read.Record);
  // Find lowers the query, so the mixed-case name still matches.
  ASSERT_NE(nullptr, read.Record.Find(u"Lumb.Loader.exe"));
  EXPECT_EQ(5u, read.Record.Find(u"Lumb.Loader.exe")->Size);
  EXPECT_EQ(nullptr, read.Record.Find(u"b.dll"));
  EXPECT_TRUE(read.Record.Names(u"ru_vyr"));
  EXPECT_FALSE(read.Record.Names(u"KZ_VYR"));
}

TEST(SignatureRecordTest, AnotherKeyDoesNotVerify) {
  const Bytes bytes = EncodeSignedRecord(TwoFiles(), Publisher());
  // With a fresh key the layout still parses, so the result is NotVerified rather than Damaged.
  const ReadRecord read = DecodeSignedRecord(bytes, SecretSeed::Generate().Public());
  EXPECT_EQ(RecordState::NotVerified, read.State);
}

TEST(SignatureRecordTest, NoCutOrChangedByteIsValid) {
  const Bytes bytes = EncodeSignedRecord(TwoFiles(), Publisher());
  // A cut shorter than six bytes fails VersionOf, and a longer cut still says version 2, so no cut
  // can come out as FirstLayout.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_EQ(RecordState::Damaged,
              DecodeSignedRecord({bytes.data(), length}, Publisher().Public()).State)
        << "cut to " << length;
  }
  Bytes longer = bytes;
  longer.push_back(0);
  EXPECT_EQ(RecordState::Damaged, DecodeSignedRecord(longer, Publisher().Public()).State);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    Bytes changed = bytes;
    // A flip in the layout usually gives Damaged, and a flip in the signature gives NotVerified;
    // only Valid is ruled out.
    changed[at] ^= 0x01;
    EXPECT_NE(RecordState::Valid, DecodeSignedRecord(changed, Publisher().Public()).State)
        << "byte " << at;
  }
}

// Records the encoder refuses, and the same bytes signed by hand, which the
// parser must refuse as damaged.
TEST(SignatureRecordTest, MalformedNamesAndOrderAreRefused) {
  const Digest hash = DigestOfText("x");
  const std::u16string name31(31, u'n');
  struct Case {
    const char* What;
    std::u16string Database;
    std::vector<SignedFile> Files;
    bool Encodes;
  };
  // 31 units is the largest name allowed, and each pair tests that boundary. "a\tb" is short and
  // lower case, so only the platform's plain-name test can refuse it.
  const Case cases[] = {
      {"database name of 31 units", name31, {}, true},
      {"database name of 32 units", name31 + u"n", {}, false},
      {"empty database name", u"", {}, false},
      {"file name of 31 units", u"D", {{name31, 1, hash}}, true},
      {"file name of 32 units", u"D", {{name31 + u"n", 1, hash}}, false},
      {"file name with a folder", u"D", {{u"a/b", 1, hash}}, false},
      {"file name in capitals", u"D", {{u"A.dll", 1, hash}}, false},
      {"file name with a control unit", u"D", {{u"a\tb", 1, hash}}, false},
      {"files out of order", u"D", {{u"b", 1, hash}, {u"a", 1, hash}}, false},
      {"one file twice", u"D", {{u"a", 1, hash}, {u"a", 2, hash}}, false},
  };
  for (const Case& c : cases) {
    SignatureRecord record;
    record.Database = c.Database;
    record.Files = c.Files;
    // Records that encode must also decode as Valid with the same key.
    if (c.Encodes) {
      EXPECT_EQ(
          RecordState::Valid,
          DecodeSignedRecord(EncodeSignedRecord(record, Publisher()), Publisher().Public()).State)
          << c.What;
    } else {
      EXPECT_THROW(EncodeSignedRecord(record, Publisher()), std::invalid_argument) << c.What;
    }
  }
}

// A signature over bytes that break the layout: the parser refuses the layout
// before it looks at the signature.
TEST(SignatureRecordTest, SignedButMalformedIsDamaged) {
  // Signs the body with the real key, so the signature holds and only the layout can cause a
  // refusal.
  const auto sealed = [](Bytes body) {
    const Signature signature = Publisher().Sign(body);
    body.insert(body.end(), signature.begin(), signature.end());
    return body;
  };
  // The header holds the magic, version 2, name "D" of one unit, group 1 and sequence 1; the file
  // count is absent.
  const Bytes header = {'V', 'S', 'I', 'G', 2, 0, 1, 'D', 0,  // magic, version, name
                        1,   0,   0,   0,                     // group
                        1,   0,   0,   0,   0, 0, 0, 0};      // sequence
  struct Case {
    const char* What;
    Bytes Body;
  };
  Bytes wrongVersion = header;
  // Byte 4 is the low byte of the version.
  wrongVersion[4] = 3;
  Bytes hugeCount = header;
  // A count of 0xFFFFFFFF leaves 64 bytes, and 64 / 43 = 1, so the count check refuses it.
  hugeCount.insert(hugeCount.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes capitalName = header;
  // One entry: count 1, a name of one unit 'A', size 1 over eight bytes, and then a 32-byte zero
  // hash.
  capitalName.insert(capitalName.end(), {1, 0, 0, 0, 1, 'A', 0, 1, 0, 0, 0, 0, 0, 0, 0});
  capitalName.insert(capitalName.end(), 32, 0);
  Bytes lowerName = capitalName;
  // The offset is 21 + 4 count bytes + 1 length byte = 26, which is the name's only unit.
  lowerName[header.size() + 5] = 'a';
  const Case cases[] = {
      {"version 3", wrongVersion},
      {"count beyond the data", hugeCount},
      {"no count", header},
      {"capital in a file name", capitalName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordState::Damaged, DecodeSignedRecord(sealed(c.Body), Publisher().Public()).State)
        << c.What;
  }
  // The same bytes with a lower-case name are Valid, so the capital alone caused the refusal.
  EXPECT_EQ(RecordState::Valid, DecodeSignedRecord(sealed(lowerName), Publisher().Public()).State);
}

// A record of the first layout (no group; its sequence number counted per
// database) is recognised by its version and never read, however it is signed.
TEST(SignatureRecordTest, FirstLayoutIsRecognisedAndNotRead) {
  // A version-1 body signed with the real key; the signature is valid and the record is still not
  // read.
  Bytes first = {'V', 'S', 'I', 'G', 1, 0, 1, 'D', 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Signature signature = Publisher().Sign(first);
  first.insert(first.end(), signature.begin(), signature.end());
  const ReadRecord read = DecodeSignedRecord(first, Publisher().Public());
  EXPECT_EQ(RecordState::FirstLayout, read.State);
  // The returned record stays default-constructed.
  EXPECT_EQ(SignatureRecord(), read.Record);
  EXPECT_FALSE(DecodeRecordLayout(first));
  // Six bytes (magic and version) are enough for FirstLayout. Five bytes lack the version's high
  // byte and give Damaged.
  EXPECT_EQ(
      RecordState::FirstLayout,
      DecodeSignedRecord(Bytes(first.begin(), first.begin() + 6), Publisher().Public()).State);
  EXPECT_EQ(
      RecordState::Damaged,
      DecodeSignedRecord(Bytes(first.begin(), first.begin() + 5), Publisher().Public()).State);
}

// The size limit in threes: records of the limit less two bytes, the limit
// and two bytes more (an entry of a name of n units takes 41 + 2n bytes).
TEST(SignatureRecordTest, ARecordBeyondTheLimitIsNeitherWrittenNorRead) {
  // Adds up to 89 bytes: magic 4, version 2, name length 1 plus one unit 2, group 4, sequence 8,
  // count 4, signature 64.
  const std::size_t fixed = 4 + 2 + 1 + 2 + 4 + 8 + 4 + 64;  // database "D", signature
  // Rounds up by the largest entry, 41 + 2·31 = 103 bytes, so names of at most 31 units can fill
  // the limit: ceil(1048487 / 103) = 10180.
  std::size_t count = (kLargestSignatureRecord - fixed + 102) / 103;
  // The total is 89 + 41·count + 2·units, with 89 odd and the limit even, so 41·count must be odd;
  // 10180 becomes 10181.
  count += count % 2 == 0 ? 1 : 0;  // the sizes add up to an even total only so
  // (1048487 − 41·10181) / 2 = 315533 units. Spread over 10181 names, the first 10103 names get 31
  // units and the rest get 30.
  const std::size_t units = (kLargestSignatureRecord - fixed - 41 * count) / 2;
  SignatureRecord record;
  record.Database = u"D";
  for (std::size_t i = 0; i < count; ++i) {
    // Every prefix 100000+i has six digits (up to 110180), so the names sort in numeric order.
    // Padding with 'x' brings each to its length.
    std::u16string name = platform::FromUtf8(std::to_string(100000 + i));
    name.resize(units / count + (i < units % count ? 1 : 0), u'x');
    ASSERT_LE(name.size(), kMaxSignedNameLength);
    record.Files.push_back({name, 1, DigestOfText("")});
  }

  const Bytes atLimit = EncodeSignedRecord(record, Publisher());
  ASSERT_EQ(kLargestSignatureRecord, atLimit.size());
  EXPECT_EQ(RecordState::Valid, DecodeSignedRecord(atLimit, Publisher().Public()).State);
  SignatureRecord below = record;
  // One unit fewer takes two bytes off, and the first name stays ahead of the second.
  below.Files.front().Name.pop_back();
  EXPECT_EQ(kLargestSignatureRecord - 2, EncodeSignedRecord(below, Publisher()).size());
  SignatureRecord above = record;
  // The last name has 30 units, so one more is still a legal name; the refusal comes from the size
  // alone.
  above.Files.back().Name += u'x';
  EXPECT_THROW(EncodeSignedRecord(above, Publisher()), std::invalid_argument);
  Bytes longer = atLimit;
  // One extra byte is both over the cap and trailing, so the data is Damaged.
  longer.push_back(0);
  EXPECT_EQ(RecordState::Damaged, DecodeSignedRecord(longer, Publisher().Public()).State);
}

TEST(PublisherCryptoTest, PublicKeyText) {
  const std::string text = ToBase64(Publisher().Public());
  // 32 key bytes in standard base64 take 44 characters, ending in one '='.
  EXPECT_EQ(44u, text.size());
  EXPECT_EQ(Publisher().Public(), ParsePublicKey(text));
  struct Case {
    std::string Text;
    const char* What;
  };
  const Case refused[] = {
      {"", "empty"},
      {text.substr(0, 43), "padding cut"},
      {text + "=", "one more pad"},
      {" " + text, "leading blank"},
      {text.substr(0, 40), "short key"},
      {ToBase64(Bytes(33, 1)), "33 bytes"},
      {ToBase64(Bytes(31, 1)), "31 bytes"},
      {"not*base64*at*all*not*base64*at*all*not*bas=", "other characters"},
  };
  for (const Case& c : refused) EXPECT_FALSE(ParsePublicKey(c.Text)) << c.What;
  // Any 32 bytes are accepted as key text, whatever their value.
  EXPECT_TRUE(ParsePublicKey(ToBase64(Bytes(32, 1))));
}

TEST(PublisherCryptoTest, SeedGivesTheSameKeysAgain) {
  const SecretSeed seed = SecretSeed::Generate();
  const std::optional<SecretSeed> again = SecretSeed::FromBytes(seed.Bytes());
  ASSERT_TRUE(again);
  EXPECT_EQ(seed.Public(), again->Public());
  const Bytes message = {1, 2, 3};
  EXPECT_TRUE(VerifySignature(message, again->Sign(message), seed.Public()));
  // A seed must be 32 bytes; 31 are refused.
  EXPECT_FALSE(SecretSeed::FromBytes(Bytes(31, 0)));
}

TEST(PublisherCryptoTest, DigestIsBlake2b256) {
  // BLAKE2b-256 of the empty input, as published with the algorithm.
  const Digest empty = DigestOfText("");
  EXPECT_EQ("DldRwCblQ7Loqy6wYJnaodHl30d3j3eH+qtFzfEv46g=", ToBase64(empty));
}

}  // namespace
