// Program start on Linux: the file's first bytes pick how it runs (directly,
// through wine, or opened with xdg-open), detached and not waited for.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "Environment.h"
#include "ProgramStart.h"
#include "Text.h"

namespace platform {

namespace {

enum class FileKind { Executable, WindowsProgram, Document };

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
void SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const long openMax = sysconf(_SC_OPEN_MAX);
  const int highestFd = openMax > 0 ? static_cast<int>(openMax) : 1024;

  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    // Only async-signal-safe calls from here to exec.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0 && devNull != STDIN_FILENO) dup2(devNull, STDIN_FILENO);
    // The program gets standard input, output and error, nothing else of ours.
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < highestFd; ++fd) close(fd);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void StartProgram(std::u16string_view file, std::u16string_view parameters) {
  const std::string path = ToUtf8(NormalizeSeparators(file));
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
    case FileKind::Executable:
      AddOwnerExecute(path);
      arguments.push_back(path);
      addParameters();
      SpawnDetached(path, arguments);
      break;
    case FileKind::WindowsProgram:
      arguments = {wine, path};
      addParameters();
      SpawnDetached(wine, arguments);
      break;
    case FileKind::Document: {
      const std::string opener = ToUtf8(FindProgramOnPath(u"xdg-open"));
      // A name starting with "-" must not read as an option of the opener.
      const std::string document = path.starts_with("-") ? "./" + path : path;
      if (!opener.empty()) SpawnDetached(opener, {opener, document});
      break;
    }
  }
}

}  // namespace platform
