/*
 * Writes the publisher's key file as a fixed prefix, base64 of the seed and a newline, using a
 * creation call that reports whether the file existed or was made but not filled. Reading checks
 * that the file is private before reading it, then strips one newline, checks the prefix, decodes
 * and builds the seed. The decoded and raw bytes go to WipeBytes before the result or the error
 * leaves.
 */
#include "SecretKeyFile.h"

#include <optional>
#include <string>
#include <vector>

#include "CommandError.h"
#include "Files.h"
#include "NewPrivateFile.h"
#include "Text.h"

namespace {

constexpr std::string_view kPrefix = "vyr publisher secret key 1 ";

std::string Shown(std::u16string_view path) {
  return platform::ToUtf8(path);
}

}  // namespace

void WriteSecretKeyFile(std::u16string_view path, const SecretSeed& seed) {
  const std::string text = std::string(kPrefix) + ToBase64(seed.Bytes()) + "\n";
  const std::optional<platform::NewFileFailure> failure = platform::WriteNewPrivateFile(
      path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!failure) return;
  // Created means the file was made but not filled, so the message says "write". Otherwise it says
  // "create", adding that an existing file is never replaced.
  if (failure->Created) {
    throw CannotDo("cannot write " + Shown(path) + ": " + failure->Reason, failure->Reason);
  }
  throw CannotDo("cannot create " + Shown(path) + ": " + failure->Reason +
                     (failure->Existed ? " (an existing key file is never replaced)" : ""),
                 failure->Reason);
}

SecretSeed ReadSecretKeyFile(std::u16string_view path) {
  // Privacy is checked before any byte is read, so the contents of an exposed file are never
  // loaded.
  if (const std::optional<std::string> why = platform::WhyNotPrivate(path)) {
    throw CommandError("the key file " + Shown(path) + " is not yours alone: " + *why +
                       (platform::kWindowsFileNames
                            ? "; make it so (vyrdb keygen makes its files so)"
                            : "; make it so (chmod 600 " + Shown(path) + ")"));
  }
  std::string reason;
  std::optional<std::vector<std::uint8_t>> bytes = platform::ReadFileBytes(path, &reason);
  if (!bytes) throw CannotDo("cannot read the key file " + Shown(path) + ": " + reason, reason);
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Only one '\n' is removed; anything else after the encoding stays part of what FromBase64 gets.
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::optional<std::vector<std::uint8_t>> seed;
  if (text.starts_with(kPrefix)) seed = FromBase64(text.substr(kPrefix.size()));
  // A missing prefix, failed decoding and bytes that FromBytes rejects all reach the same "not a
  // key file" error below.
  std::optional<SecretSeed> secret = seed ? SecretSeed::FromBytes(*seed) : std::nullopt;
  if (seed) WipeBytes(*seed);
  WipeBytes(*bytes);
  if (!secret) throw CommandError(Shown(path) + " is not a key file made by vyrdb keygen");
  return *secret;
}
