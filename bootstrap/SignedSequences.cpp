/*
 * Keeps the highest accepted sequence per publisher key and installation in a map whose key joins
 * the base64 key and the escaped installation with a tab. FromText accepts only text that Text
 * would write back byte for byte, and any deviation yields an empty set. Accept only raises
 * numbers and marks the set changed, and Save writes the file only then.
 */
#include "SignedSequences.h"

#include <charconv>
#include <optional>

#include "BootstrapHost.h"
#include "Files.h"
#include "Text.h"

namespace {

constexpr std::string_view kHeader = "vyr accepted sequences 1\n";
// Anything larger is not a file this system wrote (a line is a few hundred bytes).
constexpr std::size_t kLargestFile = 1u << 20;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Escapes '%' itself as well, so '%' always starts an escape, and a tab or newline in an
// installation can never split a line.
bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '%';
}

// The installation as a line holds it: UTF-8, with "%", line breaks, tabs
// and the other control characters as "%" and two capital hexadecimal digits.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      out += '%';
      // High nibble first, then low: a tab (byte 9) becomes "%09", and '%' (byte 37) becomes
      // "%25".
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    // A '%' needs two more characters: "ab%4" fails rather than reading past the end.
    if (i + 3 > text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // from_chars must consume both characters: "%4G" stops after one digit and fails.
    if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::string InstallationField(std::u16string_view installation) {
  return Escaped(platform::ToUtf8(installation));
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  return value;
}

std::string KeyOf(const PublicKey& key, std::string_view installationField) {
  return ToBase64(key) + "\t" + std::string(installationField);
}

}  // namespace

SignedSequences SignedSequences::Load(std::u16string_view homeDir) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(std::u16string(homeDir) + std::u16string(kSequencesFileName));
  if (!bytes || bytes->size() > kLargestFile) return {};
  return FromText({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

SignedSequences SignedSequences::FromText(std::string_view text) {
  // A missing or different header, another version number included, yields an empty set.
  if (!text.starts_with(kHeader)) return {};
  SignedSequences sequences;
  std::string_view rest = text.substr(kHeader.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // The last line must end in a newline; unterminated text is refused whole.
    if (end == std::string_view::npos) return {};
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // key TAB number TAB installation
    const std::size_t first = line.find('\t');
    // A line needs at least two tabs; any further tab stays in the installation field, where
    // Escaped would have written "%09", so the re-escaping check below refuses it.
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) return {};
    const std::optional<PublicKey> key = ParsePublicKey(line.substr(0, first));
    const std::optional<std::uint64_t> number =
        ParseNumber(line.substr(first + 1, second - first - 1));
    const std::string_view installation = line.substr(second + 1);
    const std::optional<std::string> plain = Unescaped(installation);
    // Insists on the one spelling Text writes: the installation must re-escape to itself (so
    // "%4a", or a raw byte that needs escaping, fails), survive a UTF-8 round trip through UTF-16,
    // and appear once per key; any failure discards the whole file.
    if (!key || !number || installation.empty() || !plain || Escaped(*plain) != installation ||
        platform::ToUtf8(platform::FromUtf8(*plain)) != *plain ||
        !sequences.Highests.emplace(KeyOf(*key, installation), *number).second) {
      return {};
    }
  }
  return sequences;
}

std::string SignedSequences::Text() const {
  std::string text(kHeader);
  for (const auto& [key, number] : Highests) {
    const std::size_t tab = key.find('\t');
    // Splits at the first tab, which follows the base64 key since the escaped installation holds
    // none; the map's order fixes the order of the lines.
    text += key.substr(0, tab) + "\t" + std::to_string(number) + "\t" + key.substr(tab + 1) + "\n";
  }
  return text;
}

std::uint64_t SignedSequences::Highest(const PublicKey& key,
                                       std::u16string_view installation) const {
  const auto it = Highests.find(KeyOf(key, InstallationField(installation)));
  return it == Highests.end() ? 0 : it->second;
}

void SignedSequences::Accept(const PublicKey& key, std::u16string_view installation,
                             std::uint64_t sequence) {
  const auto [it, added] =
      Highests.try_emplace(KeyOf(key, InstallationField(installation)), sequence);
  if (!added) {
    // An equal or lower number changes nothing, so Save writes nothing for it.
    if (sequence <= it->second) return;
    it->second = sequence;
  }
  Changed = true;
}

void SignedSequences::Save(BootstrapHost& host, std::u16string_view homeDir) const {
  // A set whose numbers did not rise writes nothing, so a start that accepted no higher number
  // leaves the file untouched.
  if (Changed)
    SaveTextFile(host, std::u16string(homeDir) + std::u16string(kSequencesFileName), Text());
}
