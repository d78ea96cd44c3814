#include "SignedSequences.h"

#include <charconv>
#include <optional>

#include "BootstrapHost.h"
#include "Files.h"
#include "Text.h"

namespace {

constexpr std::string_view kHeader = "vyr signed sequences 1\n";
// Anything larger is not a file this system wrote (a line is under 150 bytes).
constexpr std::size_t kLargestFile = 1u << 20;

std::string KeyOf(const PublicKey& key, std::u16string_view database) {
  return ToBase64(key) + "\t" + platform::ToUtf8(platform::ToLowerAscii(database));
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

}  // namespace

SignedSequences SignedSequences::Load(std::u16string_view homeDir) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(std::u16string(homeDir) + std::u16string(kSequencesFileName));
  if (!bytes || bytes->size() > kLargestFile) return {};
  return FromText({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

SignedSequences SignedSequences::FromText(std::string_view text) {
  if (!text.starts_with(kHeader)) return {};
  SignedSequences sequences;
  std::string_view rest = text.substr(kHeader.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return {};
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // key TAB database TAB number
    const std::size_t last = line.rfind('\t');
    const std::size_t first = line.find('\t');
    if (first == std::string_view::npos || first == last) return {};
    const std::optional<PublicKey> key = ParsePublicKey(line.substr(0, first));
    const std::u16string database = platform::FromUtf8(line.substr(first + 1, last - first - 1));
    const std::optional<std::uint64_t> number = ParseNumber(line.substr(last + 1));
    if (!key || !number || database.empty() || KeyOf(*key, database) != line.substr(0, last) ||
        !sequences.Highests.emplace(std::string(line.substr(0, last)), *number).second) {
      return {};
    }
  }
  return sequences;
}

std::string SignedSequences::Text() const {
  std::string text(kHeader);
  for (const auto& [key, number] : Highests) text += key + "\t" + std::to_string(number) + "\n";
  return text;
}

std::uint64_t SignedSequences::Highest(const PublicKey& key, std::u16string_view database) const {
  const auto it = Highests.find(KeyOf(key, database));
  return it == Highests.end() ? 0 : it->second;
}

void SignedSequences::Accept(const PublicKey& key, std::u16string_view database,
                             std::uint64_t sequence) {
  const auto [it, added] = Highests.try_emplace(KeyOf(key, database), sequence);
  if (!added) {
    if (sequence <= it->second) return;
    it->second = sequence;
  }
  Changed = true;
}

void SignedSequences::Save(BootstrapHost& host, std::u16string_view homeDir) const {
  if (Changed)
    SaveTextFile(host, std::u16string(homeDir) + std::u16string(kSequencesFileName), Text());
}
