#include "ExtractionManifest.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "BootstrapHost.h"
#include "Files.h"
#include "PlatformError.h"
#include "Text.h"

namespace {

constexpr std::string_view kHeader = "vyr extraction manifest 1\n";
constexpr std::string_view kCheckField = "check";
// Anything larger is not a manifest this system wrote (a line is under 200 bytes).
constexpr std::uintmax_t kLargestManifest = 16u << 20;

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 64 lower-case hexadecimal digits, byte by byte.
std::string DigestText(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<Digest> ParseDigest(std::string_view text) {
  if (text.size() != 64 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, digest[i], 16);
  }
  return digest;
}

std::string CheckLine(std::string_view body) {
  return std::string(kCheckField) + "\t" +
         HashText(HashBytes({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()})) +
         "\n";
}

}  // namespace

ExtractionManifest ExtractionManifest::Load(std::u16string_view homeDir) {
  const std::filesystem::path path =
      platform::ToPath(std::u16string(homeDir) + std::u16string(kManifestFileName));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kLargestManifest) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return FromText(text);
}

ExtractionManifest ExtractionManifest::FromText(std::string_view text) {
  if (!text.starts_with(kHeader) || !text.ends_with('\n')) return {};
  const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view body = text.substr(0, lastLine);
  if (text.substr(lastLine) != CheckLine(body)) return {};
  ExtractionManifest manifest;
  std::string_view rest = body.substr(kHeader.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::vector<std::string_view> fields = SplitFields(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    if (fields.size() != 4 && fields.size() != 5) return {};
    const std::u16string name = platform::FromUtf8(fields[0]);
    const std::optional<ContentHash> records = ParseHash(fields[1]);
    const std::optional<std::uint64_t> size = ParseSize(fields[2]);
    const std::optional<ContentHash> content = ParseHash(fields[3]);
    const std::optional<Digest> signedHash =
        fields.size() == 5 ? ParseDigest(fields[4]) : std::nullopt;
    if (!platform::IsPlainFileName(name) || platform::ToUtf8(name) != fields[0] || !records ||
        !size || !content || (fields.size() == 5 && !signedHash) ||
        !manifest.Files.emplace(name, ExtractedFile{*records, *size, *content, signedHash})
             .second) {
      return {};
    }
  }
  return manifest;
}

std::string ExtractionManifest::Text() const {
  std::string text(kHeader);
  for (const auto& [name, file] : Files) {
    text += platform::ToUtf8(name) + "\t" + HashText(file.Records) + "\t" +
            std::to_string(file.Size) + "\t" + HashText(file.Content);
    if (file.Signed) text.append("\t").append(DigestText(*file.Signed));
    text += "\n";
  }
  return text + CheckLine(text);
}

bool ExtractionManifest::Knows(std::u16string_view name, const ContentHash& records) const {
  const auto it = Files.find(name);
  return it != Files.end() && it->second.Records == records;
}

std::optional<std::uint64_t> ExtractionManifest::RecordedSize(std::u16string_view name) const {
  const auto it = Files.find(name);
  if (it == Files.end()) return std::nullopt;
  return it->second.Size;
}

bool ExtractionManifest::Vouches(std::u16string_view name, const ContentHash& records,
                                 const std::optional<ContentHash>& found,
                                 const Digest* signedHash) const {
  if (!Knows(name, records)) return false;
  const ExtractedFile& file = Files.find(name)->second;
  if (signedHash != nullptr && file.Signed != *signedHash) return false;
  return found == file.Content;
}

void ExtractionManifest::Record(std::u16string_view name, const ExtractedFile& file) {
  Files.insert_or_assign(std::u16string(name), file);
  Changed = true;
}

void ExtractionManifest::Forget(std::u16string_view name) {
  const auto it = Files.find(name);
  if (it == Files.end()) return;
  Files.erase(it);
  Changed = true;
}

void ExtractionManifest::Save(BootstrapHost& host, std::u16string_view homeDir) const {
  if (!Changed) return;
  try {
    SaveTextFile(host, std::u16string(homeDir) + std::u16string(kManifestFileName), Text());
  } catch (const platform::PlatformError&) {
    // The files are extracted and whole; a manifest that cannot be written
    // only costs the next run a full extraction.
  }
}
