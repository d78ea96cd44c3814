/*
 * Reads, merges and writes the home folder's extraction manifest: the files copied out, with their
 * hashes, sizes, signed digests and home stamps, and the databases they came from, each keyed by a
 * state derived from its stamps. Load and FromText turn the text into maps, and a malformed line
 * or a check line that does not hold yields an empty manifest, so nothing is trusted. Record,
 * Forget, RecordDatabase and RecordLibraries change the in-memory view and also note each change
 * as pending. Save re-reads the file under the bookkeeping lock, applies only the pending changes
 * to it through MergeInto, writes the result and adopts it.
 */
#include "ExtractionManifest.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include "BootstrapHost.h"
#include "Files.h"
#include "Text.h"

namespace {

// The current layout; a text that starts with kFirstLayoutHeader is also read, but Text always
// writes this one.
constexpr std::string_view kHeader = "vyr extraction manifest 2\n";
constexpr std::string_view kFirstLayoutHeader = "vyr extraction manifest 1\n";
constexpr std::string_view kCheckField = "check";
constexpr std::string_view kDatabaseField = "database";
constexpr std::string_view kLibrariesField = "libraries";
constexpr std::string_view kFileField = "file";
constexpr std::string_view kNone = "-";

// Always at least one field: an empty line gives one empty field, and "a\t\tb" gives "a", "", "b".
std::vector<std::string_view> SplitFields(std::string_view line, char separator = '\t') {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// A decimal number, nothing else; no leading "+", a "-" only where signed.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value = 0;
  // The whole text must be taken: "12x" is refused rather than read as 12.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 64 lower-case hexadecimal digits, byte by byte.
std::string DigestText(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each byte gives two digits, high nibble first: 0x3a gives "3a".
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
    // The characters were checked above, so each pair converts, and the result of the call is not
    // looked at.
    std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, digest[i], 16);
  }
  return digest;
}

// "<size>,<modified>,<changed>,<identity>".
std::string StampText(const platform::FileStamp& stamp) {
  return std::to_string(stamp.Size) + "," + std::to_string(stamp.Modified) + "," +
         std::to_string(stamp.Changed) + "," + stamp.Identity;
}

std::optional<platform::FileStamp> ParseStamp(std::string_view text) {
  const std::vector<std::string_view> parts = SplitFields(text, ',');
  // The identity must be non-empty and made only of lower-case letters and digits, so it can never
  // hold the comma or tab that separate fields.
  if (parts.size() != 4 || parts[3].empty() ||
      parts[3].find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") !=
          std::string_view::npos) {
    return std::nullopt;
  }
  const auto size = ParseNumber<std::uint64_t>(parts[0]);
  const auto modified = ParseNumber<std::int64_t>(parts[1]);
  const auto changed = ParseNumber<std::int64_t>(parts[2]);
  if (!size || !modified || !changed) return std::nullopt;
  return platform::FileStamp{*size, *modified, *changed, std::string(parts[3])};
}

// A text written into a field: no control character (tabs and line breaks
// among them), and it reads back as the same units.
bool IsFieldText(std::u16string_view text) {
  // Units below 0x20 are refused, and so is ill-formed UTF-16 such as an unpaired surrogate.
  return std::none_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x20; }) &&
         platform::IsWellFormedUtf16(text);
}

// A stored name as a field: a plain file name that reads back unchanged.
std::optional<std::u16string> ParseName(std::string_view field) {
  std::u16string name = platform::FromUtf8(field);
  // The round trip refuses a field whose UTF-8 does not come back byte for byte, so a loaded name
  // is always written back as the same field.
  if (!platform::IsPlainFileName(name) || platform::ToUtf8(name) != field) return std::nullopt;
  return name;
}

std::string CheckLine(std::string_view body) {
  return std::string(kCheckField) + "\t" +
         HashText(HashBytes({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()})) +
         "\n";
}

// The lines between the header and the check line, when the text has both
// and the check line holds.
std::optional<std::string_view> CheckedBody(std::string_view text, std::string_view header) {
  if (!text.starts_with(header) || !text.ends_with('\n')) return std::nullopt;
  // Searching from size-2 skips the text's final newline, so lastLine is the start of the last
  // line; with no earlier newline, npos+1 wraps to 0 and the whole text is compared with the check
  // line, which fails.
  const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  if (text.substr(lastLine) != CheckLine(text.substr(0, lastLine))) return std::nullopt;
  // The body excludes both the header and the check line and, when it is not empty, ends with a
  // newline.
  return text.substr(header.size(), lastLine - header.size());
}

std::optional<ExtractedFile> ParseFirstLayoutEntry(const std::vector<std::string_view>& fields) {
  // A first-layout entry is a name, a records hash, a size, a content hash and an optional signed
  // digest; no database or home stamp is read from it.
  if (fields.size() != 4 && fields.size() != 5) return std::nullopt;
  const std::optional<ContentHash> records = ParseHash(fields[1]);
  const auto size = ParseNumber<std::uint64_t>(fields[2]);
  const std::optional<ContentHash> content = ParseHash(fields[3]);
  const std::optional<Digest> signedHash =
      fields.size() == 5 ? ParseDigest(fields[4]) : std::nullopt;
  if (!records || !size || !content || (fields.size() == 5 && !signedHash)) return std::nullopt;
  return ExtractedFile{*records, *size, *content, signedHash};
}

}  // namespace

ExtractionManifest ExtractionManifest::Load(std::u16string_view homeDir) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(std::u16string(homeDir) + std::u16string(kManifestFileName));
  // A missing or unreadable file gives an empty manifest, as a damaged one does.
  if (!bytes) return {};
  return FromText({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

ExtractionManifest ExtractionManifest::FromText(std::string_view text) {
  ExtractionManifest manifest;
  const auto addFile = [&manifest](std::string_view nameField, const ExtractedFile& file) {
    const std::optional<std::u16string> name = ParseName(nameField);
    // A duplicate name counts as malformed: emplace keeps the first entry and reports false, and
    // the caller then drops the whole manifest.
    return name && manifest.Files.emplace(*name, file).second;
  };
  if (const std::optional<std::string_view> body = CheckedBody(text, kFirstLayoutHeader)) {
    if (body->empty()) return manifest;
    // The final newline is cut off first, so splitting yields no trailing empty line.
    for (const std::string_view line : SplitFields(body->substr(0, body->size() - 1), '\n')) {
      const std::vector<std::string_view> fields = SplitFields(line);
      const std::optional<ExtractedFile> file = ParseFirstLayoutEntry(fields);
      // One bad entry discards the whole manifest instead of keeping the rest.
      if (!file || !addFile(fields[0], *file)) return {};
    }
    return manifest;
  }
  const std::optional<std::string_view> body = CheckedBody(text, kHeader);
  if (!body) return {};
  std::string_view rest = *body;
  while (!rest.empty()) {
    // A non-empty body always ends in a newline, so end is never npos here.
    const std::size_t end = rest.find('\n');
    const std::vector<std::string_view> fields = SplitFields(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    // Libraries and file lines look up only states from database lines read before them, which
    // holds for the order Text writes.
    if (fields[0] == kDatabaseField && fields.size() == 6) {
      // database, state, three stamps, document file
      RecordedDatabase database;
      database.DocumentFile = platform::FromUtf8(fields[5]);
      DatabaseStamps stamps{database.DocumentFile, {}};
      for (std::size_t i = 0; i < 3; ++i) {
        stamps.Files[i] = ParseStamp(fields[2 + i]);
        if (stamps.Files[i]) database.Files[i] = *stamps.Files[i];
      }
      // The state field must be what StateOf makes of the parsed path and stamps; an edited stamp
      // or path, or a stamp that does not parse (which leaves the stamps incomplete and the state
      // empty), rejects the manifest.
      if (platform::ToUtf8(database.DocumentFile) != fields[5] || StateOf(stamps) != fields[1] ||
          !manifest.Databases.emplace(std::string(fields[1]), std::move(database)).second) {
        return {};
      }
    } else if (fields[0] == kLibrariesField && fields.size() >= 3) {
      // libraries, state, recorded, names
      const auto state = manifest.Databases.find(std::string(fields[1]));
      const auto recorded = ParseNumber<std::int64_t>(fields[2]);
      // A second libraries line for one state is refused, and so is a line for a state that no
      // earlier database line named.
      if (state == manifest.Databases.end() || state->second.Libraries || !recorded) return {};
      state->second.LibrariesRecorded = *recorded;
      std::vector<std::u16string>& libraries = state->second.Libraries.emplace();
      for (std::size_t i = 3; i < fields.size(); ++i) {
        const std::optional<std::u16string> name = ParseName(fields[i]);
        if (!name) return {};
        libraries.push_back(*name);
      }
    } else if (fields[0] == kFileField && fields.size() == 10) {
      // file, name, records, size, content, signed, state, its moment, the
      // home stamp's moment, home stamp
      const std::optional<ContentHash> records = ParseHash(fields[2]);
      const auto size = ParseNumber<std::uint64_t>(fields[3]);
      const std::optional<ContentHash> content = ParseHash(fields[4]);
      const auto databaseRecorded = ParseNumber<std::int64_t>(fields[7]);
      const auto homeRecorded = ParseNumber<std::int64_t>(fields[8]);
      if (!records || !size || !content || !databaseRecorded || !homeRecorded) return {};
      ExtractedFile file{*records, *size, *content};
      // "-" means no signed digest; anything else must be a valid 64-digit digest.
      if (fields[5] != kNone && !(file.Signed = ParseDigest(fields[5]))) return {};
      if (fields[6] != kNone) {
        // A file may refer only to a database state whose line came earlier.
        if (!manifest.Databases.contains(std::string(fields[6]))) return {};
        file.Database = fields[6];
      }
      file.DatabaseRecorded = *databaseRecorded;
      if (fields[9] != kNone && !(file.Home = ParseStamp(fields[9]))) return {};
      file.HomeRecorded = *homeRecorded;
      if (!addFile(fields[1], file)) return {};
    } else {
      return {};
    }
  }
  return manifest;
}

std::string ExtractionManifest::Text() const {
  // Each database line, followed by its libraries line, comes before every file line, which is the
  // order FromText needs.
  std::string text(kHeader);
  for (const auto& [state, database] : Databases) {
    text.append(kDatabaseField).append("\t").append(state);
    for (const platform::FileStamp& file : database.Files) text += "\t" + StampText(file);
    text += "\t" + platform::ToUtf8(database.DocumentFile) + "\n";
    if (database.Libraries) {
      text.append(kLibrariesField).append("\t").append(state);
      text += "\t" + std::to_string(database.LibrariesRecorded);
      for (const std::u16string& name : *database.Libraries) text += "\t" + platform::ToUtf8(name);
      text += "\n";
    }
  }
  for (const auto& [name, file] : Files) {
    text.append(kFileField).append("\t");
    text += platform::ToUtf8(name) + "\t" + HashText(file.Records) + "\t" +
            std::to_string(file.Size) + "\t" + HashText(file.Content) + "\t";
    // The same "-" stands for a missing digest, database or home stamp, and FromText reads it back
    // as missing.
    text += file.Signed ? DigestText(*file.Signed) : std::string(kNone);
    text += "\t" + (file.Database.empty() ? std::string(kNone) : file.Database);
    text += "\t" + std::to_string(file.DatabaseRecorded);
    text += "\t" + std::to_string(file.HomeRecorded) + "\t";
    text += file.Home ? StampText(*file.Home) : std::string(kNone);
    text += "\n";
  }
  // The check line covers the header and every line before it.
  return text + CheckLine(text);
}

const ExtractedFile* ExtractionManifest::Find(std::u16string_view name) const {
  const auto it = Files.find(name);
  return it == Files.end() ? nullptr : &it->second;
}

bool ExtractionManifest::HomeFileUnchanged(std::u16string_view name,
                                           const std::optional<platform::FileStamp>& now) const {
  const ExtractedFile* file = Find(name);
  // Trusted only when a home stamp was recorded, the file shows exactly that stamp now, and the
  // stamp was already settled when it was recorded: a file changed within kCoarsestTimestampStep
  // of the recording fails the last test even when its stamp matches.
  return file != nullptr && file->Home && now == file->Home &&
         IsSettled(*file->Home, file->HomeRecorded);
}

std::string ExtractionManifest::StateOf(const DatabaseStamps& stamps) {
  // An empty state stands for stamps that cannot be recorded: a file without a stamp, or a path
  // that cannot be written as a field.
  if (!stamps.IsComplete() || !IsFieldText(stamps.DocumentFile)) return {};
  std::string text = platform::ToUtf8(stamps.DocumentFile);
  for (const std::optional<platform::FileStamp>& file : stamps.Files) {
    text += "\t" + StampText(*file);
  }
  // 64 bits of the hash: 16 hexadecimal digits.
  return HashText(HashBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
      .substr(0, 16);
}

bool ExtractionManifest::RecordedDatabase::SettledAt(std::int64_t recordedAt) const {
  return std::all_of(Files.begin(), Files.end(), [recordedAt](const platform::FileStamp& file) {
    return IsSettled(file, recordedAt);
  });
}

std::u16string_view ExtractionManifest::WhyNotTrusted(const ExtractedFile& entry,
                                                      const DatabaseStamps& stamps) const {
  const std::string state = StateOf(stamps);
  // An empty answer means the file's record may be trusted; any other answer names the first of
  // these tests that the record fails.
  if (state.empty()) return u"database without a stamp";
  if (entry.Database.empty()) return u"database not recorded for it";
  if (entry.Database != state) return u"database changed since recorded";
  const auto it = Databases.find(state);
  // The database's stamps must have been settled at the moment the file was recorded, or a change
  // within one timestamp step could hide behind equal stamps.
  if (it == Databases.end() || !it->second.SettledAt(entry.DatabaseRecorded)) {
    return u"database stamps too recent";
  }
  return u"";
}

const std::vector<std::u16string>* ExtractionManifest::RecordedLibraries(
    const DatabaseStamps& stamps) const {
  const std::string state = StateOf(stamps);
  const auto it = state.empty() ? Databases.end() : Databases.find(state);
  // Nothing unless this exact state has a listing, and its stamps were settled at the moment the
  // listing was recorded.
  if (it == Databases.end() || !it->second.Libraries ||
      !it->second.SettledAt(it->second.LibrariesRecorded)) {
    return nullptr;
  }
  return &*it->second.Libraries;
}

void ExtractionManifest::RecordDatabase(const DatabaseStamps& stamps) {
  const std::string state = StateOf(stamps);
  // A non-empty state means StateOf found every stamp present, so the dereferences below succeed;
  // a state already known is left as it is, its libraries included.
  if (state.empty() || Databases.contains(state)) return;
  RecordedDatabase database{stamps.DocumentFile, {}, std::nullopt, 0};
  for (std::size_t i = 0; i < 3; ++i) database.Files[i] = *stamps.Files[i];
  Databases.emplace(state, database);
  // Added both to the view and to the pending set that Save merges into the file.
  RecordedDatabases.insert_or_assign(state, std::move(database));
}

void ExtractionManifest::RecordLibraries(const DatabaseStamps& stamps, std::int64_t recordedAt,
                                         std::vector<std::u16string> libraries) {
  RecordDatabase(stamps);
  const auto it = Databases.find(StateOf(stamps));
  // Incomplete stamps give no state and therefore no record, so the listing is not kept.
  if (it == Databases.end()) return;
  // Names that are not plain file names are dropped, because ParseName would refuse them on the
  // next load and the whole manifest with them.
  std::erase_if(libraries,
                [](const std::u16string& name) { return !platform::IsPlainFileName(name); });
  it->second.Libraries = std::move(libraries);
  it->second.LibrariesRecorded = recordedAt;
  RecordedDatabases.insert_or_assign(it->first, it->second);
}

void ExtractionManifest::Record(std::u16string_view name, const ExtractedFile& file) {
  // The view and the pending set get the same entry; a later Forget of this name then only takes
  // it out of the pending set.
  Files.insert_or_assign(std::u16string(name), file);
  Recorded.insert_or_assign(std::u16string(name), file);
}

void ExtractionManifest::Forget(std::u16string_view name) {
  const auto it = Files.find(name);
  if (it == Files.end()) return;
  // A name recorded in this run only leaves the pending set, so the entry the file holds stays; a
  // name that came from the file is kept with its old value, so that MergeInto can remove it
  // there.
  if (const auto recorded = Recorded.find(name); recorded != Recorded.end()) {
    Recorded.erase(recorded);
  } else {
    Forgotten.emplace(it->first, it->second);
  }
  Files.erase(it);
}

void ExtractionManifest::MergeInto(ExtractionManifest& onDisk) const {
  // An entry forgotten here goes only when nobody wrote it anew meanwhile.
  for (const auto& [name, before] : Forgotten) {
    const auto it = onDisk.Files.find(name);
    // Compared with the value seen when it was forgotten: when another start rewrote the entry
    // meanwhile, its newer record stays.
    if (it != onDisk.Files.end() && it->second == before) onDisk.Files.erase(it);
  }
  // This run's records replace whatever the file holds under the same name.
  for (const auto& [name, file] : Recorded) onDisk.Files.insert_or_assign(name, file);
  for (const auto& [state, database] : RecordedDatabases) {
    const auto [it, added] = onDisk.Databases.try_emplace(state, database);
    // A database state that the file already holds takes this run's listing only when it has none,
    // or one recorded at an earlier moment.
    if (!added && database.Libraries &&
        (!it->second.Libraries || database.LibrariesRecorded > it->second.LibrariesRecorded)) {
      it->second.Libraries = database.Libraries;
      it->second.LibrariesRecorded = database.LibrariesRecorded;
    }
  }
  // A state stays only when a file entry refers to it, or when its listing is the newest for its
  // document file.
  std::set<std::string> kept;
  for (const auto& [name, file] : onDisk.Files) {
    if (!file.Database.empty()) kept.insert(file.Database);
  }
  // The newest listing of each database stays for the next start.
  std::map<std::u16string, const std::pair<const std::string, RecordedDatabase>*> newest;
  for (const auto& entry : onDisk.Databases) {
    if (!entry.second.Libraries) continue;
    // Grouped by document file: when two states of one database both have listings, the one
    // recorded later stays, and the other goes unless a file entry refers to it.
    const auto*& slot = newest[entry.second.DocumentFile];
    if (slot == nullptr || entry.second.LibrariesRecorded > slot->second.LibrariesRecorded) {
      slot = &entry;
    }
  }
  for (const auto& [file, entry] : newest) kept.insert(entry->first);
  // Every other database record is dropped from the merged file.
  std::erase_if(onDisk.Databases,
                [&kept](const auto& entry) { return !kept.contains(entry.first); });
}

void ExtractionManifest::Save(BootstrapHost& host, std::u16string_view homeDir) {
  // Nothing changed in this run: the file is not touched and no lock is taken.
  if (Recorded.empty() && Forgotten.empty() && RecordedDatabases.empty()) return;
  std::optional<ExtractionManifest> merged;
  const bool written = host.UpdateBookkeeping(
      std::u16string(homeDir) + std::u16string(kManifestFileName), [&](std::string_view current) {
        merged = FromText(current);
        MergeInto(*merged);
        return merged->Text();
      });
  // When the write failed, the pending changes stay for a later Save; merged is empty when the
  // update never ran.
  if (!written || !merged) return;
  // After a write the view becomes the merged file and nothing remains pending.
  Files = std::move(merged->Files);
  Databases = std::move(merged->Databases);
  Recorded.clear();
  Forgotten.clear();
  RecordedDatabases.clear();
}
