#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "FileHolder.h"

namespace {

// Open and Map: the child reports readiness with one byte. Execute: the pipe
// is closed on exec, so end of file means the program runs; a byte means the
// exec failed.
[[noreturn]] void RunChild(const std::string& file, FileHolder::Use use,
                           const std::vector<std::string>& arguments, int report) {
  if (use == FileHolder::Use::Execute) {
    std::vector<char*> argv{const_cast<char*>(file.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(file.c_str(), argv.data());
    const char failed = 'x';
    (void)!write(report, &failed, 1);
    _exit(1);
  }
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) _exit(1);
  if (use == FileHolder::Use::Map) {
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0 ||
        mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) {
      _exit(1);
    }
    close(fd);  // only the mapping keeps the file in use
  }
  const char ready = 'r';
  (void)!write(report, &ready, 1);
  while (true) pause();
}

}  // namespace

SleeperProgram Sleeper() {
  return {"/bin/sleep", {"1000"}};
}

FileHolder::FileHolder(const std::filesystem::path& file, Use use,
                       const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Child = fork();
  if (Child == 0) {
    // A test that dies leaves no holder behind to keep its output open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(pipeFds[0]);
    RunChild(file.string(), use, arguments, pipeFds[1]);
  }
  close(pipeFds[1]);
  char answer = 0;
  ssize_t got = 0;
  while ((got = read(pipeFds[0], &answer, 1)) < 0 && errno == EINTR) {
  }
  close(pipeFds[0]);
  const bool ready = Child > 0 && (use == Use::Execute ? got == 0 : got == 1 && answer == 'r');
  if (!ready) {
    Stop();
    throw std::runtime_error("the child could not take " + file.string());
  }
}

FileHolder::~FileHolder() {
  Stop();
}

void FileHolder::Stop() {
  if (Child <= 0) return;
  kill(Child, SIGKILL);
  while (waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
  }
  Child = -1;
}
