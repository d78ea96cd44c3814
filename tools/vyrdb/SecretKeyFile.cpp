#include "SecretKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandError.h"
#include "Files.h"
#include "Text.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

constexpr std::string_view kPrefix = "vyr publisher secret key 1 ";

std::string Shown(std::u16string_view path) {
  return platform::ToUtf8(path);
}

}  // namespace

void WriteSecretKeyFile(std::u16string_view path, const SecretSeed& seed) {
  const std::string text = std::string(kPrefix) + ToBase64(seed.Bytes()) + "\n";
  const std::filesystem::path file = platform::ToPath(path);
  const int handle = ::open(file.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0600);
  if (handle < 0) {
    throw CommandError("cannot create " + Shown(path) + ": " + std::strerror(errno) +
                       (errno == EEXIST ? " (an existing key file is never replaced)" : ""));
  }
  const bool written =
      ::write(handle, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      ::fsync(handle) == 0;
  const int writeError = errno;
  const bool closed = ::close(handle) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw CommandError("cannot write " + Shown(path) + ": " + std::strerror(writeError));
  }
}

SecretSeed ReadSecretKeyFile(std::u16string_view path) {
  std::optional<std::vector<std::uint8_t>> bytes = platform::ReadFileBytes(path);
  if (!bytes) throw CommandError("cannot read the key file " + Shown(path));
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::optional<std::vector<std::uint8_t>> seed;
  if (text.starts_with(kPrefix)) seed = FromBase64(text.substr(kPrefix.size()));
  std::optional<SecretSeed> secret = seed ? SecretSeed::FromBytes(*seed) : std::nullopt;
  if (seed) WipeBytes(*seed);
  WipeBytes(*bytes);
  if (!secret) throw CommandError(Shown(path) + " is not a key file made by vyrdb keygen");
  return *secret;
}
