// The environment on Linux: HOME or the password database, TEMP, TMPDIR,
// XDG_RUNTIME_DIR or a folder of the user's own under /tmp, the path the
// program was invoked as (found on PATH when given bare).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Environment.h"
#include "Text.h"

namespace platform {

namespace {

std::u16string& InvocationPath() {
  static std::u16string path;
  return path;
}

std::u16string ValueOrEmpty(std::u16string_view name) {
  return GetEnvironmentVariable(name).value_or(std::u16string());
}

std::u16string PasswordDatabaseHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return FromUtf8(found->pw_dir);
}

bool IsExecutableFile(const std::filesystem::path& candidate) {
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0;
}

std::filesystem::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    const std::filesystem::path candidate =
        std::filesystem::path(entry.empty() ? "." : std::string(entry)) / name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

// Absolute against the working folder, "." components dropped; ".." and
// symlinks are kept as they stand so that the name invoked stays visible.
std::filesystem::path MakeAbsolute(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path result;
  for (const std::filesystem::path& part : absolute) {
    if (part != ".") result /= part;
  }
  return result;
}

}  // namespace

std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) {
  const char* value = std::getenv(ToUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return FromUtf8(value);
}

std::u16string UserHomeFolder() {
  std::u16string home = ValueOrEmpty(u"HOME");
  return home.empty() ? PasswordDatabaseHome() : home;
}

std::u16string UserTempFolder() {
  for (const char16_t* name : {u"TEMP", u"TMPDIR"}) {
    std::u16string value = ValueOrEmpty(name);
    if (!value.empty()) return value;
  }
  // The session's own runtime folder, unless it is another user's (a shell
  // that changed user may keep the variable).
  const std::u16string runtime = ValueOrEmpty(u"XDG_RUNTIME_DIR");
  struct stat info {};
  if (!runtime.empty() && stat(ToUtf8(runtime).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == geteuid()) {
    return runtime;
  }
  return UserPrivateTmpFolder();
}

std::u16string UserPrivateTmpFolder() {
  return u"/tmp/vyr-" + FromUtf8(std::to_string(geteuid()));
}

std::u16string FindProgramOnPath(std::u16string_view name) {
  return FromPath(FindOnPath(ToUtf8(name)));
}

void SetInvocationPath(const char* argv0) {
  const std::string invoked = argv0 != nullptr ? argv0 : "";
  std::filesystem::path path = invoked;
  if (!invoked.empty() && invoked.find('/') == std::string::npos) {
    const std::filesystem::path found = FindOnPath(invoked);
    if (!found.empty()) path = found;
  }
  InvocationPath() = invoked.empty() ? std::u16string() : FromPath(MakeAbsolute(path));
}

std::u16string ExecutablePath() {
  if (!InvocationPath().empty()) return InvocationPath();
  // Not recorded (a test binary, for one): the running image itself.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::u16string() : FromPath(self);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(getpid());
}

}  // namespace platform
