// What the bootstraps extracted into the home folder and the state of the
// databases they extracted it from: for each file, the hash of its stored
// compressed records, the size and hash of the file written, the database
// state it was read from and the stamp of the file in the home folder; for
// each database state, the stamps of its three files and its listing of
// libraries. A bootstrap loads it at its start, the copy rule consults and
// updates it, and it is saved as files land, merged with what other starts of
// the same user saved meanwhile. Single-threaded.
//
// The file's layout is in doc/formats.md. A file that is missing or deviates
// from it in any way counts as empty: it only costs a check of every file.
// The first layout is still read: its entries carry no stamps, so each costs
// one check of its content.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ContentHash.h"
#include "DatabaseStamps.h"
#include "FileStamp.h"
#include "PublisherCrypto.h"

class BootstrapHost;

inline constexpr std::u16string_view kManifestFileName = u"Vyr.extracted";

struct ExtractedFile {
  ContentHash Records;  // of the stored compressed records it was decoded from
  std::uint64_t Size = 0;
  ContentHash Content;  // of the bytes written
  // The publisher's signed hash the bytes matched before they were written;
  // none when no publisher check ran.
  std::optional<Digest> Signed = std::nullopt;
  // The database state (ExtractionManifest::StateOf) the records were last
  // read in, and the moment taken before that state's stamps; empty when not
  // known.
  std::string Database = {};
  std::int64_t DatabaseRecorded = 0;
  // The stamp of the file in the home folder, taken when it was known to hold
  // Content, and the moment taken just before; none when no stamp was taken.
  std::optional<platform::FileStamp> Home = std::nullopt;
  std::int64_t HomeRecorded = 0;

  bool operator==(const ExtractedFile&) const = default;
};

class ExtractionManifest {
 public:
  // Reads homeDir + kManifestFileName.
  static ExtractionManifest Load(std::u16string_view homeDir);

  // The entry of name; null without one.
  const ExtractedFile* Find(std::u16string_view name) const;
  // True when the file of name in the home folder shows now the stamp recorded
  // for it, settled when it was recorded: it holds the recorded content.
  bool HomeFileUnchanged(std::u16string_view name,
                         const std::optional<platform::FileStamp>& now) const;

  // The short name of a database state: its document file's path and its
  // three files' stamps; empty when it cannot be recorded (a file without a
  // stamp, a path with a control character).
  static std::string StateOf(const DatabaseStamps& stamps);
  // Why the entry's records cannot be taken for those of the database showing
  // these stamps without a read: empty when they were read in that very state,
  // settled when it was recorded; else "database without a stamp", "database
  // not recorded for it", "database changed since recorded" or "database
  // stamps too recent".
  std::u16string_view WhyNotTrusted(const ExtractedFile& entry, const DatabaseStamps& stamps) const;
  // The stored libraries, in the listing's order, recorded for the state the
  // database shows, when that listing's state was settled when recorded; null
  // otherwise.
  const std::vector<std::u16string>* RecordedLibraries(const DatabaseStamps& stamps) const;
  // Keeps the state the database shows, so that entries can name it (nothing
  // for one StateOf cannot name).
  void RecordDatabase(const DatabaseStamps& stamps);
  // Records the database's complete listing of libraries, taken in the state
  // it shows at recordedAt (a moment taken before its stamps).
  void RecordLibraries(const DatabaseStamps& stamps, std::int64_t recordedAt,
                       std::vector<std::u16string> libraries);

  void Record(std::u16string_view name, const ExtractedFile& file);
  void Forget(std::u16string_view name);

  // Merges what was recorded and forgotten since Load (or the last Save) into
  // the manifest as it now stands in the home folder, where other starts may
  // have saved meanwhile, and writes the result through the host's
  // bookkeeping write; this object then holds it. Nothing when nothing
  // changed. A manifest that cannot be written is passed over: the next run
  // checks its files by content.
  void Save(BootstrapHost& host, std::u16string_view homeDir);

  // The text Save writes; FromText accepts such texts and those of the first
  // layout.
  std::string Text() const;
  static ExtractionManifest FromText(std::string_view text);

 private:
  struct RecordedDatabase {
    std::u16string DocumentFile;
    std::array<platform::FileStamp, 3> Files;
    // The listing of libraries and the moment it was taken; none when none was.
    std::optional<std::vector<std::u16string>> Libraries;
    std::int64_t LibrariesRecorded = 0;

    // True when every stamp's times lie safely before the moment.
    bool SettledAt(std::int64_t recordedAt) const;
  };
  // Takes what this object recorded and forgot into `onDisk`, and keeps of its
  // database states those that a file names and the newest of each database.
  void MergeInto(ExtractionManifest& onDisk) const;

  std::map<std::u16string, ExtractedFile, std::less<>> Files;
  std::map<std::string, RecordedDatabase> Databases;
  // Since Load or the last Save: the names recorded, and the entries forgotten
  // as they were before; the database states recorded.
  std::map<std::u16string, ExtractedFile, std::less<>> Recorded;
  std::map<std::u16string, ExtractedFile, std::less<>> Forgotten;
  std::map<std::string, RecordedDatabase> RecordedDatabases;
};
