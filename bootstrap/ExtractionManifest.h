// What a bootstrap extracted into the home folder: for each file, the hash of
// its stored compressed records and the size and hash of the file written. A
// bootstrap loads it at its start, the copy rule consults and updates it, and
// the bootstrap saves it at its end through its host. Single-threaded.
//
// The file's layout is in doc/formats.md. A file that is missing or deviates
// from it in any way counts as empty: it only costs a full extraction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ContentHash.h"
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
};

class ExtractionManifest {
 public:
  // Reads homeDir + kManifestFileName.
  static ExtractionManifest Load(std::u16string_view homeDir);

  // True when the entry of name was made from records of this hash.
  bool Knows(std::u16string_view name, const ContentHash& records) const;
  // The size of the file recorded for name; nothing without an entry.
  std::optional<std::uint64_t> RecordedSize(std::u16string_view name) const;
  // True when the entry of name was made from records of this hash and found,
  // the hash of the file in the home folder at its recorded size
  // (HashFileOfSize with RecordedSize), is the recorded hash; with signedHash,
  // only when the entry was also written from bytes that matched it.
  bool Vouches(std::u16string_view name, const ContentHash& records,
               const std::optional<ContentHash>& found, const Digest* signedHash = nullptr) const;
  void Record(std::u16string_view name, const ExtractedFile& file);
  void Forget(std::u16string_view name);

  // Writes homeDir + kManifestFileName through host.SaveFile (temporary file
  // and rename) when an entry changed since Load. A manifest that cannot be
  // written is passed over: the next run extracts in full.
  void Save(BootstrapHost& host, std::u16string_view homeDir) const;

  // The text Save writes; Load accepts exactly such texts.
  std::string Text() const;
  static ExtractionManifest FromText(std::string_view text);

 private:
  std::map<std::u16string, ExtractedFile, std::less<>> Files;
  bool Changed = false;
};
