#include "ProfileText.h"

#include <algorithm>
#include <span>

#include "CaseFold.h"
#include "Text.h"

namespace platform {

namespace {

constexpr std::uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr std::uint8_t kUtf16LeBom[] = {0xFF, 0xFE};

#ifdef _WIN32
// The children on Windows read UTF-16 profile files.
constexpr TextEncoding kNewFileEncoding = TextEncoding::Utf16LeWithBom;
constexpr bool kNewFileUsesCrLf = true;
#else
constexpr TextEncoding kNewFileEncoding = TextEncoding::Utf8;
constexpr bool kNewFileUsesCrLf = false;
#endif

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool IsBlank(char16_t u) {
  return u == u' ' || u == u'\t' || u == u'\r';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

ProfileText::ProfileText(std::vector<std::uint8_t> bytes) : Content(std::move(bytes)) {
  if (StartsWith(Content, kUtf8Bom)) {
    FileEncoding = TextEncoding::Utf8WithBom;
    TextBegin = std::size(kUtf8Bom);
  } else if (StartsWith(Content, kUtf16LeBom)) {
    FileEncoding = TextEncoding::Utf16LeWithBom;
    TextBegin = std::size(kUtf16LeBom);
  }
  Parse();
  for (const Line& line : Lines) {
    if (line.End > line.ContentEnd) {
      UsesCrLf = line.End - line.ContentEnd == 2 * UnitSize();
      break;
    }
  }
}

std::size_t ProfileText::UnitSize() const {
  return FileEncoding == TextEncoding::Utf16LeWithBom ? 2 : 1;
}

char16_t ProfileText::UnitAt(std::size_t offset) const {
  if (UnitSize() == 1) return Content[offset];
  return static_cast<char16_t>(Content[offset] | (Content[offset + 1] << 8));
}

std::u16string ProfileText::Decode(std::size_t begin, std::size_t end) const {
  if (UnitSize() == 1) {
    return FromUtf8(
        std::string_view(reinterpret_cast<const char*>(Content.data()) + begin, end - begin));
  }
  std::u16string text;
  text.reserve((end - begin) / 2);
  for (std::size_t at = begin; at < end; at += 2) text += UnitAt(at);
  return text;
}

std::vector<std::uint8_t> ProfileText::Encode(std::u16string_view text) const {
  if (UnitSize() == 1) {
    const std::string utf8 = ToUtf8(text);
    return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

std::u16string_view ProfileText::LineEnd() const {
  return UsesCrLf ? u"\r\n" : u"\n";
}

void ProfileText::Parse() {
  Lines.clear();
  const std::size_t unit = UnitSize();
  // A stray last byte of a UTF-16 file belongs to no unit; it is kept as is.
  const std::size_t textEnd = Content.size() - (Content.size() - TextBegin) % unit;
  std::size_t begin = TextBegin;
  while (begin < textEnd) {
    std::size_t end = begin;
    while (end < textEnd && UnitAt(end) != u'\n') end += unit;
    std::size_t contentEnd = end;
    if (end < textEnd) {
      end += unit;
      if (contentEnd > begin && UnitAt(contentEnd - unit) == u'\r') contentEnd -= unit;
    }
    Line line{begin, contentEnd, end, LineKind::Other, {}, {}};
    const std::u16string text = Decode(begin, contentEnd);
    const std::u16string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == u'[') {
      const std::u16string_view inner = trimmed.substr(1);
      line.Kind = LineKind::Section;
      line.Name = Trim(inner.substr(0, inner.find(u']')));
    } else if (const std::size_t equals = trimmed.find(u'=');
               equals != std::u16string_view::npos && trimmed.front() != u';') {
      line.Kind = LineKind::Key;
      line.Name = Trim(trimmed.substr(0, equals));
      line.Value = Trim(trimmed.substr(equals + 1));
    }
    Lines.push_back(std::move(line));
    begin = end;
  }
}

std::size_t ProfileText::FindSection(std::u16string_view section) const {
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].Kind == LineKind::Section && EqualIgnoringCase(Lines[i].Name, section)) return i;
  }
  return Lines.size();
}

std::size_t ProfileText::SectionEnd(std::size_t sectionLine) const {
  std::size_t i = sectionLine + 1;
  while (i < Lines.size() && Lines[i].Kind != LineKind::Section) ++i;
  return i;
}

std::optional<std::u16string> ProfileText::Find(std::u16string_view section,
                                                std::u16string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == Lines.size()) return std::nullopt;
  for (std::size_t i = header + 1; i < SectionEnd(header); ++i) {
    if (Lines[i].Kind == LineKind::Key && EqualIgnoringCase(Lines[i].Name, key)) {
      return Lines[i].Value;
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> ProfileText::Sections() const {
  std::vector<std::u16string> names;
  for (const Line& line : Lines) {
    if (line.Kind != LineKind::Section) continue;
    bool seen = false;
    for (const std::u16string& name : names) seen = seen || EqualIgnoringCase(name, line.Name);
    if (!seen) names.push_back(line.Name);
  }
  return names;
}

void ProfileText::Splice(std::size_t at, std::size_t removed, std::u16string_view text) {
  const std::vector<std::uint8_t> bytes = Encode(text);
  const auto position = Content.begin() + static_cast<std::ptrdiff_t>(at);
  Content.erase(position, position + static_cast<std::ptrdiff_t>(removed));
  Content.insert(Content.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
  Parse();
}

void ProfileText::Set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  if (Content.empty()) {
    FileEncoding = kNewFileEncoding;
    UsesCrLf = kNewFileUsesCrLf;
    if (FileEncoding == TextEncoding::Utf16LeWithBom) {
      Content.assign(std::begin(kUtf16LeBom), std::end(kUtf16LeBom));
      TextBegin = Content.size();
    }
  }
  const std::u16string eol(LineEnd());
  const std::size_t header = FindSection(section);
  if (header == Lines.size()) {
    // A last line without its line end gets one before the new section.
    const bool closeLastLine = !Lines.empty() && Lines.back().End == Lines.back().ContentEnd;
    const std::size_t at = Lines.empty() ? TextBegin : Lines.back().End;
    Splice(at, 0,
           (closeLastLine ? eol : u"") + u"[" + std::u16string(section) + u"]" + eol +
               std::u16string(key) + u"=" + std::u16string(value) + eol);
    return;
  }
  const std::size_t end = SectionEnd(header);
  std::size_t lastFilled = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    const Line& line = Lines[i];
    if (line.Kind == LineKind::Key && EqualIgnoringCase(line.Name, key)) {
      Splice(line.Begin, line.ContentEnd - line.Begin, line.Name + u"=" + std::u16string(value));
      return;
    }
    if (!Trim(Decode(line.Begin, line.ContentEnd)).empty()) lastFilled = i;
  }
  const Line& after = Lines[lastFilled];
  const std::u16string entry = std::u16string(key) + u"=" + std::u16string(value);
  if (after.End == after.ContentEnd) {
    Splice(after.End, 0, eol + entry);  // the file's last line, without a line end
  } else {
    Splice(after.End, 0, entry + eol);
  }
}

}  // namespace platform
