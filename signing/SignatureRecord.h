// The signature record: which stored files of one database its publisher
// vouches for (stored name, size, BLAKE2b-256 of the decoded bytes), the group
// its descriptor must give, and the publisher's sequence number, which every
// signing by the key takes higher than the ones before it, with an Ed25519
// signature over all of it. It is stored in the database itself under
// kSignatureRecordName and is never extracted. Byte layout: doc/formats.md.
// Plain values, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PublisherCrypto.h"

// A plain name that is neither a program nor a library.
inline constexpr std::u16string_view kSignatureRecordName = u"vyr.signatures";
inline constexpr std::uint16_t kSignatureRecordVersion = 2;
// The first layout: no group, a sequence number per database. Recognised, so
// that it is refused for what it is, but never read.
inline constexpr std::uint16_t kFirstSignatureRecordVersion = 1;
// Names in the record (database and stored files) hold 1 to 31 units.
inline constexpr std::size_t kMaxSignedNameLength = 31;
// Larger data is not a signature record (a record of 10000 files stays
// below); readers refuse it before they decode it.
inline constexpr std::size_t kLargestSignatureRecord = 1u << 20;

struct SignedFile {
  std::u16string Name;  // stored name, lower case
  std::uint64_t Size = 0;
  Digest Hash{};
  bool operator==(const SignedFile&) const = default;
};

struct SignatureRecord {
  std::u16string Database;
  std::int32_t Group = 1;  // the group the database's descriptor gives
  std::uint64_t Sequence = 0;
  std::vector<SignedFile> Files;  // ascending by name, each name once
  bool operator==(const SignatureRecord&) const = default;

  // The entry of the stored name, matched as the database matches stored
  // names (A to Z lowered); null when the record does not list it.
  const SignedFile* Find(std::u16string_view storedName) const;
  // Whether the record was made for the database of that name (A to Z
  // lowered on both sides, as file names of the database compare on Windows).
  bool Names(std::u16string_view database) const;
};

// The record's bytes followed by the seed's signature over them. Raises
// std::invalid_argument for a record the layout cannot hold (a name empty,
// over 31 units or not a plain file name, a file name with a capital A to Z;
// files out of order or twice; larger than kLargestSignatureRecord).
std::vector<std::uint8_t> EncodeSignedRecord(const SignatureRecord& record, const SecretSeed& seed);

enum class RecordState {
  Valid,        // well formed and signed by the key
  Damaged,      // deviates from the layout in any byte
  NotVerified,  // well formed, but the signature does not hold for the key
  FirstLayout,  // "VSIG" and version 1: made by an earlier vyrdb, not read
};

struct ReadRecord {
  RecordState State = RecordState::Damaged;
  SignatureRecord Record;  // filled when Valid or NotVerified
};

// Strict: the layout exactly, nothing after the signature. The signature is
// checked against key only once the layout holds.
ReadRecord DecodeSignedRecord(std::span<const std::uint8_t> bytes, const PublicKey& key);
// The layout alone, signature unchecked, for a listing that needs no key;
// nothing when damaged or of the first layout.
std::optional<SignatureRecord> DecodeRecordLayout(std::span<const std::uint8_t> bytes);
