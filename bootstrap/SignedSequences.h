// The highest signature sequence number accepted so far from each publisher
// key for each installation, kept in the home folder: a database of that
// installation whose record carries a lower number (an older release of that
// database, or of a sibling database of the list) is refused. Loaded when a
// bootstrap run begins, saved through its host when it ends. Layout:
// doc/formats.md. Single-threaded.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "PublisherCrypto.h"

class BootstrapHost;

inline constexpr std::u16string_view kSequencesFileName = u"Vyr.accepted";

class SignedSequences {
 public:
  // Reads homeDir + kSequencesFileName; missing or deviating from the layout
  // in any byte: empty.
  static SignedSequences Load(std::u16string_view homeDir);

  // installation: the text that names it (see PublisherCheck::Installation).
  // 0 when none was accepted.
  std::uint64_t Highest(const PublicKey& key, std::u16string_view installation) const;
  // Keeps sequence when it is higher than the one kept.
  void Accept(const PublicKey& key, std::u16string_view installation, std::uint64_t sequence);

  // Writes the file through host.SaveFile when a number rose since Load.
  // Raises platform::PlatformError when it cannot be written.
  void Save(BootstrapHost& host, std::u16string_view homeDir) const;

  std::string Text() const;
  static SignedSequences FromText(std::string_view text);

 private:
  // Key: the public key in base64, a tab, the installation as the file writes it.
  std::map<std::string, std::uint64_t, std::less<>> Highests;
  bool Changed = false;
};
