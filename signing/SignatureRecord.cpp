/*
 * Encodes a signature record into its signed byte layout and decodes that layout strictly. Writer
 * appends little-endian fields and length-prefixed UTF-16 names, and throws on a name its check
 * refuses. Reader takes the same fields front to back and keeps the first failure. ReadLayout
 * checks the size and version, reads the header, the file entries in strictly ascending order and
 * the 64-byte seal, and refuses any trailing byte. Both decoders share ReadLayout, and
 * DecodeSignedRecord checks the seal only after the layout holds.
 */
#include "SignatureRecord.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Files.h"
#include "Text.h"

namespace {

// The four leading bytes that VersionOf compares before any other field is trusted.
constexpr std::uint8_t kMagic[4] = {'V', 'S', 'I', 'G'};
// A file entry holds at least its length byte, one unit, the size and the hash.
constexpr std::size_t kSmallestEntry = 1 + 2 + 8 + 32;

// The check for the database name: 1 to kMaxSignedNameLength units, passing the platform's
// plain-file-name test, with capitals allowed.
bool IsSignableName(std::u16string_view name) {
  return !name.empty() && name.size() <= kMaxSignedNameLength && platform::IsPlainFileName(name);
}

// Stored names are kept in lower case; the record lists them so.
bool IsSignableFileName(std::u16string_view name) {
  // A name passes only if lowering it changes nothing, so "A.dll" is refused and "a.dll" passes.
  return IsSignableName(name) && platform::ToLowerAscii(name) == name;
}

// Builds the record in layout order in Out, which EncodeSignedRecord signs and returns.
class Writer {
 public:
  void Bytes(std::span<const std::uint8_t> bytes) {
    Out.insert(Out.end(), bytes.begin(), bytes.end());
  }
  // Lowest byte first, width bytes, with higher bits dropped; for example, 0x1122 at width 8 gives
  // 22 11 00 00 00 00 00 00.
  void Unsigned(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) Out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // The check runs before any byte of the name is written. The length fits one byte because every
  // allowed name holds at most 31 units, and each unit then takes two little-endian bytes.
  void Name(std::u16string_view name, bool (*allowed)(std::u16string_view)) {
    if (!allowed(name)) {
      throw std::invalid_argument("'" + platform::ToUtf8(name) +
                                  "' cannot stand in a signature record");
    }
    Unsigned(name.size(), 1);
    for (const char16_t unit : name) Unsigned(unit, 2);
  }
  std::vector<std::uint8_t> Out;
};

// Reads fields front to back; any read past the end, or a field out of its
// range, leaves it failed for good.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : Rest(bytes) {}
  bool Failed() const { return Failure; }
  std::size_t Left() const { return Rest.size(); }

  // On a shortfall it returns an empty span and sets the failure, so every later Take also returns
  // empty.
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (Failure || Rest.size() < count) {
      Failure = true;
      return {};
    }
    const std::span<const std::uint8_t> taken = Rest.first(count);
    Rest = Rest.subspan(count);
    return taken;
  }
  // A failed read yields 0, so a caller must test Failed before trusting the value.
  std::uint64_t Unsigned(int width) {
    const std::span<const std::uint8_t> bytes = Take(static_cast<std::size_t>(width));
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
  }
  // The allowed check also runs on a name that was cut short or has length 0, and an empty name
  // fails both checks.
  std::u16string Name(bool (*allowed)(std::u16string_view)) {
    const std::size_t length = Unsigned(1);
    std::u16string name;
    for (std::size_t i = 0; i < length && !Failure; ++i) {
      name.push_back(static_cast<char16_t>(Unsigned(2)));
    }
    if (!allowed(name)) Failure = true;
    return name;
  }
  // On failure the array stays all zero.
  template <std::size_t N>
  std::array<std::uint8_t, N> Array() {
    std::array<std::uint8_t, N> out{};
    const std::span<const std::uint8_t> bytes = Take(N);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
  }
  void Fail() { Failure = true; }

 private:
  std::span<const std::uint8_t> Rest;
  bool Failure = false;
};

// Signed points into the caller's bytes and is valid only while those bytes live.
struct Layout {
  SignatureRecord Record;
  std::span<const std::uint8_t> Signed;  // every byte before the signature
  Signature Seal{};
};

// The version after the magic; nothing when the bytes do not begin so.
std::optional<std::uint64_t> VersionOf(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  const std::span<const std::uint8_t> magic = reader.Take(sizeof kMagic);
  // Both reads run before the single Failed test, so input shorter than six bytes gives nothing.
  const std::uint64_t version = reader.Unsigned(2);
  if (reader.Failed() || !std::equal(magic.begin(), magic.end(), std::begin(kMagic))) {
    return std::nullopt;
  }
  return version;
}

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> bytes) {
  // The size cap comes before any decoding. A missing version (nullopt) never equals
  // kSignatureRecordVersion, so data without the magic is refused here too.
  if (bytes.size() > kLargestSignatureRecord || VersionOf(bytes) != kSignatureRecordVersion) {
    return std::nullopt;
  }
  Reader reader(bytes);
  // Skips the magic and version that VersionOf has already checked.
  reader.Take(sizeof kMagic + 2);
  Layout layout;
  layout.Record.Database = reader.Name(IsSignableName);
  // Four bytes taken as two's complement through uint32, so FE FF FF FF gives -2.
  layout.Record.Group = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.Unsigned(4)));
  layout.Record.Sequence = reader.Unsigned(8);
  const std::uint64_t count = reader.Unsigned(4);
  // Every entry takes at least kSmallestEntry (43) bytes, so a count above Left()/43 cannot fit.
  // It is refused before reserve, so a count like 0xFFFFFFFF never allocates.
  if (reader.Failed() || count > reader.Left() / kSmallestEntry) return std::nullopt;
  layout.Record.Files.reserve(count);
  for (std::uint64_t i = 0; i < count && !reader.Failed(); ++i) {
    SignedFile file;
    file.Name = reader.Name(IsSignableFileName);
    file.Size = reader.Unsigned(8);
    file.Hash = reader.Array<32>();
    // Strictly ascending: in order and each name once.
    if (!layout.Record.Files.empty() && !(layout.Record.Files.back().Name < file.Name)) {
      reader.Fail();
    }
    layout.Record.Files.push_back(std::move(file));
  }
  // The bytes consumed so far, which is everything before the seal. It is measured before the seal
  // is read.
  const std::size_t signedLength = bytes.size() - reader.Left();
  layout.Seal = reader.Array<64>();
  // A byte after the seal makes the data damaged, the same as a short read.
  if (reader.Failed() || reader.Left() != 0) return std::nullopt;
  layout.Signed = bytes.first(signedLength);
  return layout;
}

}  // namespace

const SignedFile* SignatureRecord::Find(std::u16string_view storedName) const {
  // Stored names are lower case and ascending, so the query is lowered and then binary searched:
  // "Lumb.Loader.exe" finds "lumb.loader.exe".
  const std::u16string name = platform::ToLowerAscii(storedName);
  const auto it = std::lower_bound(
      Files.begin(), Files.end(), name,
      [](const SignedFile& file, const std::u16string& wanted) { return file.Name < wanted; });
  return it != Files.end() && it->Name == name ? &*it : nullptr;
}

bool SignatureRecord::Names(std::u16string_view database) const {
  return platform::ToLowerAscii(Database) == platform::ToLowerAscii(database);
}

std::vector<std::uint8_t> EncodeSignedRecord(const SignatureRecord& record,
                                             const SecretSeed& seed) {
  Writer writer;
  writer.Bytes(kMagic);
  writer.Unsigned(kSignatureRecordVersion, 2);
  writer.Name(record.Database, IsSignableName);
  writer.Unsigned(static_cast<std::uint32_t>(record.Group), 4);
  writer.Unsigned(record.Sequence, 8);
  // Order is checked per entry just before that entry is written, so a throw leaves a partial
  // buffer that is never returned.
  writer.Unsigned(record.Files.size(), 4);
  for (std::size_t i = 0; i < record.Files.size(); ++i) {
    const SignedFile& file = record.Files[i];
    if (i > 0 && !(record.Files[i - 1].Name < file.Name)) {
      throw std::invalid_argument("signed files out of order or listed twice");
    }
    writer.Name(file.Name, IsSignableFileName);
    writer.Unsigned(file.Size, 8);
    writer.Bytes(file.Hash);
  }
  // The limit counts the signature still to come; a record of exactly kLargestSignatureRecord
  // bytes is allowed.
  if (writer.Out.size() + sizeof(Signature) > kLargestSignatureRecord) {
    throw std::invalid_argument("the signature record would exceed " +
                                std::to_string(kLargestSignatureRecord) + " bytes");
  }
  // The signature covers every byte written so far, which is the span ReadLayout later returns as
  // Signed.
  writer.Bytes(seed.Sign(writer.Out));
  return std::move(writer.Out);
}

ReadRecord DecodeSignedRecord(std::span<const std::uint8_t> bytes, const PublicKey& key) {
  std::optional<Layout> layout = ReadLayout(bytes);
  if (!layout) {
    ReadRecord refused;
    // FirstLayout needs only the magic and version 1, so even a six-byte cut is named FirstLayout;
    // anything else stays Damaged.
    if (VersionOf(bytes) == kFirstSignatureRecordVersion) refused.State = RecordState::FirstLayout;
    return refused;
  }
  // The signature is checked only for a layout that parsed completely.
  const RecordState state = VerifySignature(layout->Signed, layout->Seal, key)
                                ? RecordState::Valid
                                : RecordState::NotVerified;
  return {state, std::move(layout->Record)};
}

std::optional<SignatureRecord> DecodeRecordLayout(std::span<const std::uint8_t> bytes) {
  // ReadLayout accepts only version 2, so both damaged data and the first layout give nothing.
  std::optional<Layout> layout = ReadLayout(bytes);
  if (!layout) return std::nullopt;
  return std::move(layout->Record);
}
