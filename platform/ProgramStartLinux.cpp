// Program start on Linux: the file's first bytes pick how it runs (directly,
// through wine, or opened with xdg-open), detached and not waited for; a start
// that the system refuses is reported with its reason.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "Environment.h"
#include "ExecutableInterpreter.h"
#include "ProgramStart.h"
#include "Text.h"

namespace platform {

namespace {

enum class FileKind { Executable, WindowsProgram, Document };

// Where the started program's copy of the report pipe sits until its exec.
constexpr int kReportFd = 3;

FileKind Classify(const std::string& path) {
  std::array<char, 4> head{};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
  if (fd < 0) return FileKind::Document;
  const ssize_t got = read(fd, head.data(), head.size());
  close(fd);
  const std::string_view start(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  if (start.starts_with("#!") || start.starts_with("\x7f"
                                                   "ELF"))
    return FileKind::Executable;
  if (start.starts_with("MZ")) return FileKind::WindowsProgram;
  return FileKind::Document;
}

void AddOwnerExecute(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) == 0) {
    chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR);
  }
}

// Runs program with arguments in a grandchild of its own session, so that
// nobody has to wait for it and no zombie is left; only the short-lived child
// is waited for. Never through a shell: the arguments cannot change what runs.
// 0 when the program runs, else the errno of the step that failed (the exec's
// own reaches this process through a pipe that closes when the exec succeeds).
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const long openMax = sysconf(_SC_OPEN_MAX);
  const int highestFd = openMax > 0 ? static_cast<int>(openMax) : 1024;
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) return errno;

  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    const auto fail = [&](int error) {
      while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
      }
      _exit(127);
    };
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) fail(errno);
    if (grandchild != 0) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0 && devNull != STDIN_FILENO) dup2(devNull, STDIN_FILENO);
    // The program gets standard input, output and error, nothing else of ours;
    // the report pipe moves to descriptor 3 and closes with the exec.
    if (report[1] != kReportFd) {
      dup2(report[1], kReportFd);
      fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    }
    if (close_range(kReportFd + 1, ~0U, 0) != 0) {
      for (int fd = kReportFd + 1; fd < highestFd; ++fd) close(fd);
    }
    report[1] = kReportFd;
    execv(program.c_str(), argv.data());
    fail(errno);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The system's words for a refused start; a missing interpreter or loader is
// named, as the program's own path exists.
std::u16string Refusal(const std::string& path, int error) {
  const std::string reason = std::system_category().message(error);
  const std::string interpreter = error == ENOENT ? ExecutableInterpreter(path) : std::string();
  return FromUtf8(interpreter.empty() ? reason : interpreter + ": " + reason);
}

// Opens any other file with the desktop's opener.
std::optional<std::u16string> OpenDocument(const std::string& path) {
  const std::string opener = ToUtf8(FindProgramOnPath(u"xdg-open"));
  // A name starting with "-" must not read as an option of the opener.
  const std::string document = path.starts_with("-") ? "./" + path : path;
  const int error = opener.empty() ? ENOENT : SpawnDetached(opener, {opener, document});
  if (error != 0) return FromUtf8("xdg-open: " + std::system_category().message(error));
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> StartProgram(std::u16string_view file,
                                           std::u16string_view parameters) {
  const std::string path = ToUtf8(NormalizeSeparators(file));
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FromUtf8(std::system_category().message(errno));
  std::vector<std::string> arguments;
  const auto addParameters = [&] {
    for (const std::u16string& parameter : SplitCommandLine(parameters)) {
      arguments.push_back(ToUtf8(parameter));
    }
  };
  FileKind kind = Classify(path);
  const std::string wine =
      kind == FileKind::WindowsProgram ? ToUtf8(FindProgramOnPath(u"wine")) : std::string();
  if (wine.empty() && kind == FileKind::WindowsProgram) kind = FileKind::Document;

  switch (kind) {
    case FileKind::Executable: {
      arguments.push_back(path);
      addParameters();
      // Other starts of the user may rename fresh copies without the execute
      // bit into place between the two steps: the bit is given again, a few
      // times (a file system that runs nothing refuses each time).
      constexpr int kAttempts = 8;
      int error = 0;
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        AddOwnerExecute(path);
        error = SpawnDetached(path, arguments);
        if (error != EACCES) break;
      }
      if (error != 0) return Refusal(path, error);
      return std::nullopt;
    }
    case FileKind::WindowsProgram: {
      arguments = {wine, path};
      addParameters();
      const int error = SpawnDetached(wine, arguments);
      if (error != 0) return FromUtf8("wine: " + std::system_category().message(error));
      return std::nullopt;
    }
    case FileKind::Document:
      return OpenDocument(path);
  }
  return std::nullopt;
}

}  // namespace platform
