#include "IdleProcesses.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

IdleProcesses::IdleProcesses(int count) {
  // Every child holds the write end until its exec closes it: end of file on
  // the read end means every child runs sleep (or has ended).
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  const pid_t benchmark = getpid();
  int failure = 0;
  for (int i = 0; i < count && failure == 0; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != benchmark) _exit(1);
      execlp("sleep", "sleep", "infinity", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) {
      failure = errno;
    } else {
      Pids.push_back(child);
    }
  }
  close(started[1]);
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(started[0], &byte, 1);  // nothing is ever written: 0 at the end
  } while (got < 0 && errno == EINTR);
  close(started[0]);
  if (failure != 0) {
    EndAll();
    throw std::runtime_error("cannot start " + std::to_string(count) +
                             " idle processes: " + std::strerror(failure));
  }
}

IdleProcesses::~IdleProcesses() {
  EndAll();
}

void IdleProcesses::EndAll() {
  for (const pid_t pid : Pids) kill(pid, SIGKILL);
  for (const pid_t pid : Pids) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  Pids.clear();
}
