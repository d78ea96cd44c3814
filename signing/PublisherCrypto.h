// Ed25519 keys and signatures, BLAKE2b-256 digests and base64, through
// libsodium; no other file of the project includes it. Plain values; every
// function is safe on any thread (libsodium is initialised once, on first use).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;
using Digest = std::array<std::uint8_t, 32>;  // BLAKE2b-256

// The 32-byte seed an Ed25519 key pair is made from; wiped when it goes.
class SecretSeed {
 public:
  static SecretSeed Generate();
  // Exactly 32 bytes; nothing otherwise.
  static std::optional<SecretSeed> FromBytes(std::span<const std::uint8_t> bytes);
  ~SecretSeed();
  SecretSeed(const SecretSeed& other) = default;
  SecretSeed& operator=(const SecretSeed& other) = default;

  std::span<const std::uint8_t> Bytes() const { return Seed; }
  PublicKey Public() const;
  Signature Sign(std::span<const std::uint8_t> message) const;

 private:
  SecretSeed() = default;
  std::array<std::uint8_t, 32> Seed{};
};

bool VerifySignature(std::span<const std::uint8_t> message, const Signature& signature,
                     const PublicKey& key);

// Zeroes bytes that held a secret, in a way the compiler does not drop.
void WipeBytes(std::span<std::uint8_t> bytes);

Digest DigestOf(std::span<const std::uint8_t> bytes);

// A digest taken piece by piece, as the pieces come: the same as DigestOf over
// the pieces joined.
class DigestState {
 public:
  DigestState();
  ~DigestState();
  DigestState(const DigestState&) = delete;
  DigestState& operator=(const DigestState&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // REQUIRES: called once, after the last Update.
  Digest Final();

 private:
  struct State;
  std::unique_ptr<State> Hashing;
};

// Standard base64 with padding.
std::string ToBase64(std::span<const std::uint8_t> bytes);
// Standard base64 with padding, nothing else (blanks included); nothing when
// the text is not that.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text);
// A public key in base64; nothing unless it decodes to exactly 32 bytes.
std::optional<PublicKey> ParsePublicKey(std::string_view base64);
