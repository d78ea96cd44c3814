// The publisher check an installation turns on with "PublisherKey" (a base64
// Ed25519 public key) in the program's own section of its settings file: then
// a database serves only with a signature record that the key verifies, that
// names that database and the group its descriptor gives, and whose sequence
// number is not below the highest one accepted before from that key for that
// installation (from whichever database of its list); and only the stored
// files it vouches for are written. Plain values; single-threaded, like the
// bootstraps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PublisherCrypto.h"
#include "SignatureRecord.h"

class TDbClass;
class SignedSequences;

inline constexpr std::u16string_view kPublisherKeyName = u"PublisherKey";

class PublisherCheck {
 public:
  // Off: absent or empty.
  PublisherCheck() = default;
  // From the setting's value: empty turns it off; anything but a key leaves
  // it on without a key (IsValid false). databaseList: the path of the
  // installation's database list file, which names the installation.
  static PublisherCheck FromSetting(std::u16string_view value, std::u16string_view databaseList);

  bool IsOn() const { return On; }
  // Off, or on with a key.
  bool IsValid() const { return !On || Key.has_value(); }
  // REQUIRES: IsOn() && IsValid().
  const PublicKey& Publisher() const { return *Key; }
  // The installation the accepted sequence numbers are kept for: its database
  // list file's path, in one spelling ("." and ".." steps resolved; on
  // Windows, whose file names ignore case, case-folded).
  const std::u16string& Installation() const { return InstallationName; }

 private:
  bool On = false;
  std::optional<PublicKey> Key;
  std::u16string InstallationName;
};

// The message when the key is not valid; the program extracts and starts nothing.
std::u16string InvalidPublisherKeyMessage(std::u16string_view settingsFile);

enum class DatabaseVerdict {
  Accepted,
  // Record missing, damaged, too large, not verified by the key, or made for
  // another database or another group.
  NotSigned,
  FirstLayout,  // a record of the first layout: to be signed again
  RolledBack,   // verified, but older than the newest accepted before
};

struct DatabaseSignature {
  DatabaseVerdict Verdict = DatabaseVerdict::NotSigned;
  SignatureRecord Record;     // what the record says, when it verified
  std::uint64_t Highest = 0;  // accepted before, for RolledBack
  std::u16string Why;         // for a refusal: what was wrong, for the admin tool's check
  bool ReadFailed = false;    // the record's read ended in an error
  // The user's message for a refusal, naming the database; empty when accepted.
  std::u16string Message(std::u16string_view database) const;
};

// Reads the database's signature record (memory bounded before anything is
// decoded: see ReadSignatureRecord) and judges it for the key, the database
// name and its descriptor's group, against the sequence numbers accepted
// before for the installation. REQUIRES: check.IsOn() && check.IsValid().
DatabaseSignature ExamineSignature(TDbClass& database, std::u16string_view databaseName,
                                   const PublisherCheck& check, const SignedSequences& sequences);
