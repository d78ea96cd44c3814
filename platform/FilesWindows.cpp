// Files and folders on Windows: the wide file API; a file that a running
// program executes or another process holds open cannot be deleted, by the
// system's own rule; saves through a temporary file moved over the target.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "Files.h"
#include "NewPrivateFile.h"
#include "PlatformError.h"
#include "PrivateSecurityWindows.h"
#include "Text.h"
#include "WindowsApi.h"
#include "WindowsErrorText.h"

namespace platform {

namespace {

std::wstring NativePath(std::u16string_view path) {
  const std::u16string normalized = NormalizeSeparators(path);
  return std::wstring(normalized.begin(), normalized.end());
}

DWORD AttributesOf(std::u16string_view path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(NativePath(path).c_str());
}

// The temporary file beside the target, of the save's pattern: "." + the
// target's name + the mark + six letters or digits.
std::wstring TemporaryNameFor(const std::wstring& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr std::wstring_view kAlphabet =
      L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::size_t slash = target.rfind(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
  std::wstring temporary = folder + L"." + name;
  temporary.append(kSaveTemporaryMark.begin(), kSaveTemporaryMark.end());
  for (int i = 0; i < 6; ++i) temporary += kAlphabet[random() % kAlphabet.size()];
  return temporary;
}

// A file it creates, which must not exist yet: closes the handle it holds and
// deletes the file unless released, so that every failure path of
// SaveFileAtomically and WriteNewPrivateFile leaves nothing behind.
class NewFile {
 public:
  // security: the access it is created with; null: what its folder gives.
  explicit NewFile(std::wstring name, SECURITY_ATTRIBUTES* security = nullptr)
      : Name(std::move(name)) {
    Handle = CreateFileW(Name.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) Name.clear();
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    if (!Name.empty()) DeleteFileW(Name.c_str());
  }

  bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }
  const std::wstring& Path() const { return Name; }
  bool WriteAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
      DWORD written = 0;
      if (!WriteFile(Handle, bytes.data(), chunk, &written, nullptr)) return false;
      bytes = bytes.subspan(written);
    }
    return true;
  }
  // Flushes (unless Unflushed) and closes; false (GetLastError set) when
  // either fails.
  bool Close(SaveDurability durability = SaveDurability::Flushed) {
    const HANDLE handle = Handle;
    Handle = INVALID_HANDLE_VALUE;
    const bool flushed = durability == SaveDurability::Unflushed || FlushFileBuffers(handle) != 0;
    return CloseHandle(handle) != 0 && flushed;
  }
  // The file now lives under another name: nothing to delete.
  void Release() { Name.clear(); }

 private:
  std::wstring Name;
  HANDLE Handle = INVALID_HANDLE_VALUE;
};

// MoveFileExW, tried again while the target is open in another process (the
// system refuses to replace it then); ERROR_SUCCESS or the last error.
DWORD MoveWhileOpenElsewhere(const std::wstring& from, const std::wstring& to, DWORD flags,
                             int attempts, DWORD pauseMilliseconds) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return ERROR_SUCCESS;
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    Sleep(pauseMilliseconds);
  }
  return error;
}

}  // namespace

bool FolderExists(std::u16string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(std::u16string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceFolders(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(NativePath(path)), error);
  return FolderExists(path);
}

// TEMP is the user's own on Windows; a folder that is a link (a junction or a
// symbolic link) to somewhere else still does not count as one made here.
bool IsUnsafeTempFolder(std::u16string_view path) {
  std::wstring target = NativePath(path);
  while (target.size() > 3 && target.back() == L'\\') target.pop_back();
  if (target.empty()) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ForceTempFolder(std::u16string_view path) {
  if (IsUnsafeTempFolder(path) || !ForceFolders(path)) return false;
  return !IsUnsafeTempFolder(path);
}

// A file that a running program executes, or that another process holds open
// without letting it be deleted, cannot be deleted: the system itself answers,
// no process is looked at. A running program's file does open for deletion
// alone (the deletion fails only later), but not for writing, as its image is
// mapped: the open asks for both, and changes nothing.
bool IsFileInUse(std::u16string_view path) {
  if (!FileExists(path)) return false;
  const HANDLE handle = CreateFileW(NativePath(path).c_str(), DELETE | FILE_WRITE_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
  }
  CloseHandle(handle);
  return false;
}

bool RemoveFile(std::u16string_view path) {
  return !path.empty() && DeleteFileW(NativePath(path).c_str()) != 0;
}

void SaveFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes,
                        SaveDurability durability) {
  const std::wstring target = NativePath(path);
  const auto fail = [&](DWORD error) {
    throw PlatformError("Cannot create file \"" + ToUtf8(path) + "\". " + WindowsErrorText(error));
  };
  if (target.empty() || target.back() == L'\\' || FolderExists(path)) fail(ERROR_ACCESS_DENIED);

  NewFile temporary(TemporaryNameFor(target));
  if (!temporary.IsOpen()) fail(GetLastError());
  if (!temporary.WriteAll(bytes) || !temporary.Close(durability)) fail(GetLastError());
  const DWORD writeThrough =
      durability == SaveDurability::Flushed ? MOVEFILE_WRITE_THROUGH : DWORD{0};
  // Another start may be reading the old file for a moment (its hash).
  constexpr int kAttempts = 10;
  constexpr DWORD kPauseMilliseconds = 50;
  const DWORD error =
      MoveWhileOpenElsewhere(temporary.Path(), target, MOVEFILE_REPLACE_EXISTING | writeThrough,
                             kAttempts, kPauseMilliseconds);
  if (error != ERROR_SUCCESS) fail(error);
  temporary.Release();
}

bool ReadRegularFileOfSize(std::u16string_view path, std::uint64_t size,
                           std::span<std::uint8_t> block,
                           const std::function<void(std::span<const std::uint8_t>)>& onBlock) {
  if (path.empty() || block.empty()) return false;
  // Every sharing mode: another start may delete or replace the file meanwhile.
  const HANDLE handle = CreateFileW(
      NativePath(path).c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  struct Closer {
    HANDLE Handle;
    ~Closer() { CloseHandle(Handle); }
  } closer{handle};
  FILE_STANDARD_INFO standard{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
      standard.Directory || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) != size) {
    return false;
  }
  std::uint64_t total = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(block.size(), 1U << 30));
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, block.data(), want, &got, nullptr)) return false;
    if (got == 0) return total == size;
    total += got;
    onBlock(block.first(got));
  }
}

std::optional<std::string> MakeFileDurable(std::u16string_view path) {
  const HANDLE handle = CreateFileW(NativePath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WindowsErrorText(GetLastError());
  const bool flushed = FlushFileBuffers(handle) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!flushed) return WindowsErrorText(error);
  return std::nullopt;
}

// The system does not replace a file that another process has open: such a
// target is tried again for a while, as a program start holds a database for
// moments only.
std::optional<std::string> MoveIntoPlace(std::u16string_view from, std::u16string_view to,
                                         bool replace) {
  constexpr int kAttempts = 50;
  constexpr DWORD kPauseMilliseconds = 100;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  const DWORD error = MoveWhileOpenElsewhere(NativePath(from), NativePath(to), flags, kAttempts,
                                             kPauseMilliseconds);
  if (error == ERROR_SUCCESS) return std::nullopt;
  return WindowsErrorText(error);
}

std::optional<NewFileFailure> WriteNewPrivateFile(std::u16string_view path,
                                                  std::span<const std::uint8_t> bytes) {
  PrivateSecurity security;
  if (security.Attributes() == nullptr) {
    return NewFileFailure{false, false, "no access list of the user alone could be made"};
  }
  NewFile file(NativePath(path), security.Attributes());
  if (!file.IsOpen()) {
    const DWORD error = GetLastError();
    return NewFileFailure{false, error == ERROR_FILE_EXISTS, WindowsErrorText(error)};
  }
  if (!file.WriteAll(bytes) || !file.Close()) {
    return NewFileFailure{true, false, WindowsErrorText(GetLastError())};
  }
  file.Release();
  return std::nullopt;
}

std::vector<std::u16string> FindLeftTemporaryFiles(std::u16string_view folder,
                                                   std::chrono::system_clock::time_point before) {
  std::u16string prefix = NormalizeSeparators(folder);
  AppendSeparatorIfMissing(prefix);
  // The limit on the file times' own clock.
  const auto limit = std::filesystem::file_time_type::clock::now() -
                     std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                         std::chrono::system_clock::now() - before);
  std::vector<std::u16string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ToPath(prefix), error)) {
    const std::u16string name = FromPath(entry.path().filename());
    std::error_code entryError;
    if (!IsSaveTemporaryName(name) || entry.is_symlink(entryError) ||
        !entry.is_regular_file(entryError)) {
      continue;
    }
    const auto changed = entry.last_write_time(entryError);
    if (!entryError && changed < limit) found.push_back(prefix + name);
  }
  return found;
}

}  // namespace platform
