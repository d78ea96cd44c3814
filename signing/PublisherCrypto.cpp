/*
 * Wraps libsodium's Ed25519 signing, BLAKE2b hashing and base64 coding behind fixed-size byte
 * arrays. Most entry points call InitialiseOnce first. A SecretSeed stores only the seed. For each
 * Public or Sign call, the Ed25519 secret key is derived again in a short-lived KeyPair and wiped
 * when that call ends.
 */
#include "PublisherCrypto.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace {

void InitialiseOnce() {
  // A function-local static is initialised once, even when threads race. sodium_init is negative
  // only on failure, and that result is kept, so every later call throws too.
  static const bool initialised = sodium_init() >= 0;
  if (!initialised) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

SecretSeed SecretSeed::Generate() {
  InitialiseOnce();
  SecretSeed seed;
  randombytes_buf(seed.Seed.data(), seed.Seed.size());
  return seed;
}

std::optional<SecretSeed> SecretSeed::FromBytes(std::span<const std::uint8_t> bytes) {
  // Any other length, short or long, gives nothing rather than a padded or cut seed.
  if (bytes.size() != 32) return std::nullopt;
  SecretSeed seed;
  std::copy(bytes.begin(), bytes.end(), seed.Seed.begin());
  return seed;
}

SecretSeed::~SecretSeed() {
  sodium_memzero(Seed.data(), Seed.size());
}

namespace {

// The key pair of a seed; the secret half is wiped when it goes.
struct KeyPair {
  explicit KeyPair(std::span<const std::uint8_t> seed) {
    InitialiseOnce();
    crypto_sign_seed_keypair(Public.data(), Secret.data(), seed.data());
  }
  ~KeyPair() { sodium_memzero(Secret.data(), Secret.size()); }
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;

  PublicKey Public{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> Secret{};
};

static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_SEEDBYTES == 32 &&
              crypto_sign_BYTES == 64);

}  // namespace

PublicKey SecretSeed::Public() const {
  return KeyPair(Seed).Public;
}

Signature SecretSeed::Sign(std::span<const std::uint8_t> message) const {
  const KeyPair pair(Seed);
  Signature signature{};
  // The null length pointer is accepted because a detached signature always has crypto_sign_BYTES,
  // 64.
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                       pair.Secret.data());
  return signature;
}

bool VerifySignature(std::span<const std::uint8_t> message, const Signature& signature,
                     const PublicKey& key) {
  InitialiseOnce();
  // libsodium returns 0 only for a signature that matches both message and key.
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

void WipeBytes(std::span<std::uint8_t> bytes) {
  sodium_memzero(bytes.data(), bytes.size());
}

Digest DigestOf(std::span<const std::uint8_t> bytes) {
  InitialiseOnce();
  Digest digest{};
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  return digest;
}

// Defined here so the header does not need sodium.h for crypto_generichash_state.
struct DigestState::State {
  crypto_generichash_state Value;
};

DigestState::DigestState() : Hashing(std::make_unique<State>()) {
  InitialiseOnce();
  // An output length of 32 with no key gives the same BLAKE2b-256 that DigestOf computes.
  crypto_generichash_init(&Hashing->Value, nullptr, 0, Digest().size());
}

DigestState::~DigestState() = default;

void DigestState::Update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(&Hashing->Value, bytes.data(), bytes.size());
}

Digest DigestState::Final() {
  Digest digest{};
  crypto_generichash_final(&Hashing->Value, digest.data(), digest.size());
  return digest;
}

std::string ToBase64(std::span<const std::uint8_t> bytes) {
  InitialiseOnce();
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  // The encoded length counts a terminating NUL: 32 bytes give 44 characters plus one, 45.
  std::string text(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
  text.pop_back();  // the terminating NUL
  return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
  InitialiseOnce();
  // Allows three bytes per four characters, plus three. For example, 44 characters give 36 bytes
  // of room, of which a public key uses 32.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::optional<PublicKey> ParsePublicKey(std::string_view base64) {
  const std::optional<std::vector<std::uint8_t>> bytes = FromBase64(base64);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}
