// Reads the interpreter a program file names: the "#!" line as the kernel
// reads it (its first 256 bytes), or the ELF program headers, decoded field by
// field in the byte order the file declares.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "ExecutableInterpreter.h"

namespace platform {

namespace {

constexpr std::size_t kScriptLineLimit = 256;     // what the kernel reads of a "#!" line
constexpr std::uint32_t kProgramInterpreter = 3;  // PT_INTERP
constexpr std::uint64_t kLongestInterpreter = 4096;
constexpr std::uint16_t kMostProgramHeaders = 4096;

// Closes the descriptor when it goes.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : Fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (Fd >= 0) close(Fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Exactly size bytes at offset, or false.
  bool ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
    return Fd >= 0 &&
           pread(Fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }
  // Up to size bytes at offset; how many were read.
  std::size_t ReadSomeAt(std::uint64_t offset, void* into, std::size_t size) const {
    const ssize_t got = Fd >= 0 ? pread(Fd, into, size, static_cast<off_t>(offset)) : -1;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  int Fd;
};

// An unsigned field of width bytes in the file's byte order.
std::uint64_t Field(const std::uint8_t* bytes, std::size_t width, bool littleEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = littleEndian ? width - 1 - i : i;
    value = (value << 8) | bytes[at];
  }
  return value;
}

std::string ScriptInterpreter(std::string_view head) {
  head.remove_prefix(2);  // "#!"
  head = head.substr(0, head.find('\n'));
  const std::size_t start = head.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  head.remove_prefix(start);
  return std::string(head.substr(0, head.find_first_of(" \t")));
}

// The layout of the ELF header and program header of one class.
struct ElfLayout {
  std::size_t HeaderSize, PhOff, PhOffWidth, PhEntSize, PhNum;
  std::size_t EntryType, EntryOffset, EntryFileSize, EntryWidth;
};
constexpr ElfLayout kElf32{52, 28, 4, 42, 44, 0, 4, 16, 4};
constexpr ElfLayout kElf64{64, 32, 8, 54, 56, 0, 8, 32, 8};

std::string ElfInterpreter(const ReadOnlyFile& file, const std::array<std::uint8_t, 64>& header) {
  const ElfLayout& layout = header[4] == 2 ? kElf64 : kElf32;
  const bool little = header[5] == 1;
  const std::uint64_t table = Field(&header[layout.PhOff], layout.PhOffWidth, little);
  const std::uint64_t entrySize = Field(&header[layout.PhEntSize], 2, little);
  const std::uint64_t count = Field(&header[layout.PhNum], 2, little);
  if (entrySize < layout.EntryFileSize + layout.EntryWidth || count > kMostProgramHeaders)
    return {};
  std::array<std::uint8_t, 64> entry{};
  const std::size_t used = layout.EntryFileSize + layout.EntryWidth;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!file.ReadAt(table + i * entrySize, entry.data(), used)) return {};
    if (Field(&entry[layout.EntryType], 4, little) != kProgramInterpreter) continue;
    const std::uint64_t offset = Field(&entry[layout.EntryOffset], layout.EntryWidth, little);
    const std::uint64_t size = Field(&entry[layout.EntryFileSize], layout.EntryWidth, little);
    if (size == 0 || size > kLongestInterpreter) return {};
    std::string name(static_cast<std::size_t>(size), '\0');
    if (!file.ReadAt(offset, name.data(), name.size())) return {};
    return name.substr(0, name.find('\0'));
  }
  return {};
}

}  // namespace

std::string ExecutableInterpreter(const std::string& path) {
  const ReadOnlyFile file(path);
  std::array<std::uint8_t, 64> header{};
  const std::size_t got = file.ReadSomeAt(0, header.data(), header.size());
  const std::string_view start(reinterpret_cast<const char*>(header.data()), got);
  if (start.starts_with("#!")) {
    std::string line(kScriptLineLimit, '\0');
    line.resize(file.ReadSomeAt(0, line.data(), line.size()));
    return ScriptInterpreter(line);
  }
  const bool knownClass = got > 5 && (header[4] == 1 || header[4] == 2);
  const bool knownOrder = got > 5 && (header[5] == 1 || header[5] == 2);
  if (!start.starts_with("\x7f"
                         "ELF") ||
      !knownClass || !knownOrder ||
      got < (header[4] == 2 ? kElf64.HeaderSize : kElf32.HeaderSize)) {
    return {};
  }
  return ElfInterpreter(file, header);
}

}  // namespace platform
