// A text log that lines are appended to, kept small by rotation: a file that
// has reached its limit when it is opened becomes "<name>.1" (replacing the
// one before) and a new file begins, so the log takes at most about twice the
// limit. Each Append is one write in append mode, so that lines of processes
// that log at once land whole. Nothing here raises: a log that cannot be
// written is left unwritten. The file is not handed to programs started
// meanwhile. One thread uses an object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens the file at path for appending, creating it (readable by the user
  // alone) when missing, after rotating it when it holds rotateAt bytes or
  // more. False when it cannot be opened (no folder, no permission).
  bool Open(std::u16string_view path, std::uint64_t rotateAt);
  bool IsOpen() const;
  // Appends the bytes in one write; false when that failed (a full disk).
  bool Append(std::string_view bytes);

 private:
  // The platform's part: the file opened for appending, its size, closed.
  bool OpenForAppend(const std::u16string& path);
  std::uint64_t OpenFileSize() const;
  void Close();

#ifdef _WIN32
  void* Handle = nullptr;  // HANDLE; null when not open
#else
  int Descriptor = -1;
#endif
};

// The name of the older generation of a rotated log: path + ".1".
std::u16string RotatedLogPath(std::u16string_view path);

}  // namespace platform
