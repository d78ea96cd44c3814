/*
 * Keeps a profile file's raw bytes together with a parsed list of its lines, each with a byte
 * range, a line-end size and a kind, and edits the bytes in place so that untouched bytes never
 * change. Text is scanned unit by unit in the file's encoding (one byte for UTF-8, two for
 * UTF-16LE) and decoded only for names and values. Sections are found through Headers, the header
 * lines in file order, and FirstHeader, a hash index from the case-folded name to the first header
 * of that name. Every edit goes through Splice, which rewrites the bytes, reparses only the
 * changed lines, shifts the later lines and keeps Headers and the index in step.
 */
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
// New Windows files end their lines with CR LF, and new files elsewhere with LF alone.
constexpr bool kNewFileUsesCrLf = true;
#else
constexpr TextEncoding kNewFileEncoding = TextEncoding::Utf8;
constexpr bool kNewFileUsesCrLf = false;
#endif

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool IsBlank(char16_t u) {
  // CR counts as a blank, so a CR before LF, or a stray CR at the end of the content, is trimmed
  // from names and values.
  return u == u' ' || u == u'\t' || u == u'\r';
}

// FNV-1a over the folded units, mixed at the end so that its low bits, which
// place it in the index, depend on every unit.
class FoldedHash {
 public:
  // Folding each unit first makes names that differ only in case hash alike, which FindSection
  // relies on because NameIs folds in the same way.
  void Add(char16_t unit) { State = (State ^ FoldCase(unit)) * 0x100000001B3; }
  std::uint64_t Value() const {
    std::uint64_t mixed = State ^ (State >> 31);
    mixed *= 0x7FB5D329728EA185;
    return mixed ^ (mixed >> 27);
  }

 private:
  std::uint64_t State = 0xCBF29CE484222325;
};

// Hashes a decoded name. For the same units it must give the same value as the line-based
// NameHash, or FindSection would miss the section.
std::uint64_t NameHash(std::u16string_view name) {
  FoldedHash hash;
  for (const char16_t u : name) hash.Add(u);
  return hash.Value();
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

ProfileText::ProfileText(std::vector<std::uint8_t> bytes) : Content(std::move(bytes)) {
  // A file with neither mark keeps the default encoding and a TextBegin of zero.
  if (StartsWith(Content, kUtf8Bom)) {
    FileEncoding = TextEncoding::Utf8WithBom;
    TextBegin = std::size(kUtf8Bom);
  } else if (StartsWith(Content, kUtf16LeBom)) {
    FileEncoding = TextEncoding::Utf16LeWithBom;
    TextBegin = std::size(kUtf16LeBom);
  }
  // One slot per line break up front, so a large file is not moved while it is read.
  Lines.reserve(static_cast<std::size_t>(std::count(Content.begin(), Content.end(), '\n')) + 1);
  ResetIndex(ParseLines(TextBegin, TextEnd(), Lines));
  // Only the first line that has a line end decides the style. Example: "[A]\r\na=1" has a 2-byte
  // end on its first line, which equals 2 * 1, so new lines get CR LF.
  for (const Line& line : Lines) {
    if (line.LineEndSize > 0) {
      // In UTF-16 a CR LF takes four bytes, hence 2 * UnitSize.
      UsesCrLf = line.LineEndSize == 2 * UnitSize();
      break;
    }
  }
}

std::size_t ProfileText::UnitSize() const {
  return FileEncoding == TextEncoding::Utf16LeWithBom ? 2 : 1;
}

std::size_t ProfileText::TextEnd() const {
  // A stray last byte of a UTF-16 file belongs to no unit; it is kept as is.
  return Content.size() - (Content.size() - TextBegin) % UnitSize();
}

char16_t ProfileText::UnitAt(std::size_t offset) const {
  if (UnitSize() == 1) return Content[offset];
  // Little-endian: the low byte comes first.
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
    // Low byte first, the order UnitAt reads.
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

std::u16string_view ProfileText::LineEnd() const {
  return UsesCrLf ? u"\r\n" : u"\n";
}

bool ProfileText::ReadsBack(std::u16string_view section, std::u16string_view key,
                            std::u16string_view value) const {
  // Empty content will be written in the new-file encoding, so the check uses it; on Windows a
  // lone surrogate is therefore accepted for a new file.
  const TextEncoding encoding = Content.empty() ? kNewFileEncoding : FileEncoding;
  for (const std::u16string_view text : {section, key, value}) {
    // A line break would split the written line in two.
    if (text.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
    if (encoding != TextEncoding::Utf16LeWithBom && !IsWellFormedUtf16(text)) return false;
  }
  // A "]" would end the section name early when the file is read.
  if (section.find(u']') != std::u16string_view::npos) return false;
  // The first "=" splits the line, so an "=" in a key would move part of the key into the value;
  // values may hold "=".
  if (key.find(u'=') != std::u16string_view::npos) return false;
  const std::u16string_view name = Trim(key);
  // After trimming, a key starting with "[" parses as a header and one starting with ";" as a
  // comment; an empty key is allowed.
  return name.empty() || (name.front() != u'[' && name.front() != u';');
}

std::size_t ProfileText::FindUnit(std::size_t begin, std::size_t end, char16_t unit) const {
  if (UnitSize() == 1) {
    // The units searched for are ASCII, so comparing single bytes finds them.
    return static_cast<std::size_t>(std::find(Content.begin() + static_cast<std::ptrdiff_t>(begin),
                                              Content.begin() + static_cast<std::ptrdiff_t>(end),
                                              unit) -
                                    Content.begin());
  }
  while (begin < end && UnitAt(begin) != unit) begin += 2;
  return begin;
}

void ProfileText::TrimRange(std::size_t& begin, std::size_t& end) const {
  const std::size_t unit = UnitSize();
  while (begin < end && IsBlank(UnitAt(begin))) begin += unit;
  while (end > begin && IsBlank(UnitAt(end - unit))) end -= unit;
}

// Works on the units in the bytes: the marks and blanks looked for are ASCII,
// which in UTF-8 never occurs inside the bytes of another character and
// decodes alone, so the names found are those the decoded line holds.
ProfileText::Classified ProfileText::Classify(std::size_t begin, std::size_t contentEnd) const {
  const std::size_t unit = UnitSize();
  std::size_t first = begin;
  std::size_t last = contentEnd;
  TrimRange(first, last);
  // NameBegin and NameEnd both start at first, so Blank and Other lines have empty names.
  Classified line{LineKind::Blank, first, first};
  if (first == last) {
    // stays Blank
  } else if (UnitAt(first) == u'[') {
    line.Kind = LineKind::Section;
    line.NameBegin = first + unit;
    // Without a "]" the name runs to the end of the trimmed line, so "[Unclosed" names "Unclosed";
    // anything after "]" is ignored.
    line.NameEnd = FindUnit(line.NameBegin, last, u']');
  } else if (const std::size_t equals = FindUnit(first, last, u'=');
             equals != last && UnitAt(first) != u';') {
    line.Kind = LineKind::Key;
    line.NameEnd = equals;
  } else {
    line.Kind = LineKind::Other;
  }
  // Example: "[ Spaced ]" names "Spaced", and "  TempPath = old" names "TempPath".
  TrimRange(line.NameBegin, line.NameEnd);
  return line;
}

std::size_t ProfileText::ParseLines(std::size_t begin, std::size_t end,
                                    std::vector<Line>& lines) const {
  const std::size_t unit = UnitSize();
  std::size_t sections = 0;
  while (begin < end) {
    // Lines are split only at LF; a CR is dropped from the content only when it stands right
    // before that LF.
    std::size_t lineEnd = FindUnit(begin, end, u'\n');
    std::size_t contentEnd = lineEnd;
    if (lineEnd < end) {
      lineEnd += unit;
      // The contentEnd > begin test covers a line that is nothing but LF.
      if (contentEnd > begin && UnitAt(contentEnd - unit) == u'\r') contentEnd -= unit;
    }
    const LineKind kind = Classify(begin, contentEnd).Kind;
    // The count of headers lets ResetIndex size the index once.
    sections += kind == LineKind::Section;
    // LineEndSize is 0 for a last line without a break, one unit for LF and two units for CR LF.
    lines.push_back({begin, lineEnd, static_cast<std::uint8_t>(lineEnd - contentEnd), kind});
    begin = lineEnd;
  }
  return sections;
}

std::u16string ProfileText::NameOf(const Line& line) const {
  const Classified classified = Classify(line.Begin, line.ContentEnd());
  return Decode(classified.NameBegin, classified.NameEnd);
}

template <class Visit>
bool ProfileText::VisitName(const Line& line, Visit visit) const {
  const std::size_t unit = UnitSize();
  const Classified classified = Classify(line.Begin, line.ContentEnd());
  const std::size_t begin = classified.NameBegin;
  const std::size_t end = classified.NameEnd;
  // The units of UTF-16 and ASCII bytes of UTF-8 are read as they are; a
  // name with other UTF-8 bytes is decoded first.
  const auto bytes = Content.begin() + static_cast<std::ptrdiff_t>(begin);
  // ASCII bytes and UTF-16 units are already the name's units; other UTF-8 names are decoded
  // first, so each character is folded as the same UTF-16 units that the string_view hash sees.
  if (unit == 1 && std::any_of(bytes, bytes + static_cast<std::ptrdiff_t>(end - begin),
                               [](std::uint8_t byte) { return byte >= 0x80; })) {
    return std::ranges::all_of(NameOf(line), visit);
  }
  for (std::size_t at = begin; at < end; at += unit) {
    if (!visit(UnitAt(at))) return false;
  }
  return true;
}

bool ProfileText::NameIs(const Line& line, std::u16string_view name) const {
  std::size_t matched = 0;
  return VisitName(line,
                   [&](char16_t u) {
                     // Stops at the first mismatch or once the line's name runs past the wanted
                     // one. Example: line "Lumb" against "Lu" fails on its third unit because
                     // matched < 2 is false.
                     return matched < name.size() && FoldCase(u) == FoldCase(name[matched++]);
                   }) &&
         matched == name.size();
}

// The visitor always returns true, so every unit of the name is hashed.
std::uint64_t ProfileText::NameHash(const Line& line) const {
  FoldedHash hash;
  VisitName(line, [&](char16_t u) {
    hash.Add(u);
    return true;
  });
  return hash.Value();
}

std::u16string ProfileText::ValueOf(const Line& line) const {
  // Only Key lines are passed in, so the "=" is there; the value starts after it and is trimmed.
  // Example: "a = b = c" gives "b = c".
  std::size_t first = FindUnit(line.Begin, line.ContentEnd(), u'=') + UnitSize();
  std::size_t last = line.ContentEnd();
  TrimRange(first, last);
  return Decode(first, last);
}

// Rebuilds Headers from Lines, and marks a header First only when no earlier header has the same
// name.
void ProfileText::ResetIndex(std::size_t sections) {
  Headers.clear();
  FirstHeader.Clear();
  Headers.reserve(sections);
  FirstHeader.Reserve(sections);
  std::vector<std::uint64_t> hashes;
  hashes.reserve(sections);
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].Kind != LineKind::Section) continue;
    Headers.push_back({i, false});
    hashes.push_back(NameHash(Lines[i]));
  }
  // The slots of each name are asked for a few names ahead, so that the
  // random reads of a large index overlap.
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < Headers.size(); ++k) {
    if (k + kAhead < hashes.size()) FirstHeader.Prefetch(hashes[k + kAhead]);
    // Headers are indexed in file order, so of "[Lumb]" and a later "[lumb]" only the first is
    // First.
    Headers[k].First = IndexFirst(k, hashes[k]);
  }
}

void ProfileText::AddHeader(std::size_t line) {
  Headers.push_back({line, false});
  // An appended header is the last in file order, so it is First only when no earlier header
  // shares its name.
  Headers.back().First = IndexFirst(Headers.size() - 1, NameHash(Lines[line]));
}

bool ProfileText::IndexFirst(std::size_t position, std::uint64_t hash) {
  // Add reports whether the name was new: the test compares the held header's name with this
  // header's name, folding case.
  return FirstHeader.Add(hash, position, [&](std::size_t held) {
    return NameIs(Lines[Headers[held].Line], NameOf(Lines[Headers[position].Line]));
  });
}

std::optional<std::size_t> ProfileText::FindSection(std::u16string_view section) const {
  // The trimmed query is hashed like a line's name; headers whose hashes collide are told apart by
  // NameIs.
  return FirstHeader.Find(platform::NameHash(section), [&](std::size_t held) {
    return NameIs(Lines[Headers[held].Line], section);
  });
}

std::size_t ProfileText::SectionEnd(std::size_t header) const {
  // A section ends at the next header of any name, so keys under a later duplicate section, such
  // as "Late", are never reached.
  return header + 1 < Headers.size() ? Headers[header + 1].Line : Lines.size();
}

std::optional<std::u16string> ProfileText::Find(std::u16string_view section,
                                                std::u16string_view key) const {
  const std::optional<std::size_t> header = FindSection(Trim(section));
  if (!header) return std::nullopt;
  const std::u16string_view wanted = Trim(key);
  const std::size_t end = SectionEnd(*header);
  // The first matching key wins, and later duplicates are ignored.
  for (std::size_t i = Headers[*header].Line + 1; i < end; ++i) {
    if (Lines[i].Kind == LineKind::Key && NameIs(Lines[i], wanted)) {
      return ValueOf(Lines[i]);
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> ProfileText::Sections() const {
  std::vector<std::u16string> names;
  names.reserve(Headers.size());
  for (const Header& header : Headers) {
    // Duplicate headers are skipped, so each name is listed once, in its first spelling.
    if (header.First) names.push_back(NameOf(Lines[header.Line]));
  }
  return names;
}

void ProfileText::Splice(std::size_t first, std::size_t last, std::size_t at, std::size_t removed,
                         std::u16string_view text) {
  // When first equals last the edit is a pure insertion and the affected byte range is empty at
  // at.
  const std::size_t begin = first < last ? Lines[first].Begin : at;
  const std::size_t oldEnd = first < last ? Lines[last - 1].End : at;
  const std::vector<std::uint8_t> bytes = Encode(text);
  // The names of the header lines being replaced are read before the bytes change, because NameOf
  // reads Content.
  std::vector<std::u16string> replaced;
  for (std::size_t i = first; i < last; ++i) {
    if (Lines[i].Kind == LineKind::Section) replaced.push_back(NameOf(Lines[i]));
  }
  const auto position = Content.begin() + static_cast<std::ptrdiff_t>(at);
  Content.erase(position, position + static_cast<std::ptrdiff_t>(removed));
  Content.insert(Content.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());

  std::vector<Line> fresh;
  // Reparses from the first affected byte to the old end less the removed bytes plus the inserted
  // ones. Example: replacing the content "k=1" (3 bytes) with "k=x" leaves that end where it was.
  ParseLines(begin, oldEnd - removed + bytes.size(), fresh);
  // When fewer bytes are inserted than removed, this wraps around, and adding it moves the later
  // lines back.
  const std::size_t byteShift = bytes.size() - removed;  // modulo arithmetic: may shrink
  for (std::size_t i = last; i < Lines.size(); ++i) {
    Lines[i].Begin += byteShift;
    Lines[i].End += byteShift;
  }
  ReplaceLines(first, last, replaced, std::move(fresh));
}

void ProfileText::ReplaceLines(std::size_t first, std::size_t last,
                               const std::vector<std::u16string>& replaced,
                               std::vector<Line> fresh) {
  const auto headerAt = [this](std::size_t line) {
    // Edits at the end of the file find their place without a search.
    if (Headers.empty() || Headers.back().Line < line) return Headers.size();
    // The index of the first header at or after the given line.
    return static_cast<std::size_t>(std::ranges::lower_bound(Headers, line, {}, &Header::Line) -
                                    Headers.begin());
  };
  const std::size_t h0 = headerAt(first);
  const std::size_t h1 = headerAt(last);
  std::vector<std::size_t> freshHeaders;  // indices in fresh
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    if (fresh[k].Kind == LineKind::Section) freshHeaders.push_back(k);
  }
  // The same header names in the same order mean the index can stay as it is and only line numbers
  // change.
  bool sameHeaders = replaced.size() == freshHeaders.size();
  for (std::size_t k = 0; sameHeaders && k < freshHeaders.size(); ++k) {
    sameHeaders = NameIs(fresh[freshHeaders[k]], replaced[k]);
  }
  const bool atTail = h1 == Headers.size();
  // At the tail, the replaced headers leave both the index and Headers; the new ones are added
  // after the lines are swapped in.
  if (!sameHeaders && atTail) {
    for (std::size_t header = h0; header < h1; ++header) {
      if (Headers[header].First) {
        FirstHeader.Remove(platform::NameHash(replaced[header - h0]), header);
      }
    }
    Headers.resize(h0);
  }

  const std::size_t freshCount = fresh.size();
  if (freshCount == last - first) {
    std::move(fresh.begin(), fresh.end(), Lines.begin() + static_cast<std::ptrdiff_t>(first));
  } else {
    const auto from = Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(first),
                                  Lines.begin() + static_cast<std::ptrdiff_t>(last));
    Lines.insert(from, std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
  }

  if (sameHeaders) {
    for (std::size_t k = 0; k < freshHeaders.size(); ++k) {
      Headers[h0 + k].Line = first + freshHeaders[k];
    }
    for (std::size_t header = h1; header < Headers.size(); ++header) {
      // Later headers move by the change in the number of lines.
      Headers[header].Line = Headers[header].Line - (last - first) + freshCount;
    }
  } else if (atTail) {
    // AddHeader indexes each new header in order and decides whether it is First.
    for (const std::size_t k : freshHeaders) AddHeader(first + k);
  } else {
    // The sections changed before the end: the index is made anew.
    ResetIndex(Headers.size() - (h1 - h0) + freshHeaders.size());
  }
}

void ProfileText::Set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  // A write into empty content starts a new file: its encoding and line end come from the
  // platform, and a UTF-16 file gets its BOM first.
  if (Content.empty()) {
    FileEncoding = kNewFileEncoding;
    UsesCrLf = kNewFileUsesCrLf;
    if (FileEncoding == TextEncoding::Utf16LeWithBom) {
      Content.assign(std::begin(kUtf16LeBom), std::end(kUtf16LeBom));
      TextBegin = Content.size();
    }
  }
  const std::u16string_view sectionName = Trim(section);
  const std::u16string_view keyName = Trim(key);
  const std::u16string eol(LineEnd());
  // The key is written trimmed; the value is written as given, since reading trims it anyway.
  const std::u16string entry = std::u16string(keyName) + u"=" + std::u16string(value);
  const std::optional<std::size_t> header = FindSection(sectionName);
  if (!header) {
    // A last line without its line end gets one before the new section.
    const bool closeLastLine = !Lines.empty() && Lines.back().LineEndSize == 0;
    const std::size_t at = Lines.empty() ? TextBegin : Lines.back().End;
    Splice(closeLastLine ? Lines.size() - 1 : Lines.size(), Lines.size(), at, 0,
           (closeLastLine ? eol : u"") + u"[" + std::u16string(sectionName) + u"]" + eol + entry +
               eol);
    return;
  }
  const std::size_t end = SectionEnd(*header);
  std::size_t lastFilled = Headers[*header].Line;
  for (std::size_t i = lastFilled + 1; i < end; ++i) {
    const Line& line = Lines[i];
    if (line.Kind == LineKind::Key && NameIs(line, keyName)) {
      // Only the content up to ContentEnd is replaced, so the old line end and the file's spelling
      // of the name stay, while any leading blanks are dropped.
      Splice(i, i + 1, line.Begin, line.ContentEnd() - line.Begin,
             NameOf(line) + u"=" + std::u16string(value));
      return;
    }
    // Blank lines do not move the insertion point, so a new key goes before the blank lines that
    // separate sections.
    if (line.Kind != LineKind::Blank) lastFilled = i;
  }
  const Line& after = Lines[lastFilled];
  if (after.LineEndSize == 0) {
    // The file's last line, without a line end: it gets one, then the key.
    Splice(lastFilled, lastFilled + 1, after.End, 0, eol + entry);
  } else {
    // Inserted as a new line right after the last filled line.
    Splice(lastFilled + 1, lastFilled + 1, after.End, 0, entry + eol);
  }
}

}  // namespace platform
