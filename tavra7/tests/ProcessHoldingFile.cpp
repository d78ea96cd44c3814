/*
 * Starts a "sleep 300" child whose standard input is the file, then waits until the platform
 * reports the file as in use. The destructor kills and reaps the child, so the hold ends with the
 * object.
 */
#include "ProcessHoldingFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Files.h"
#include "Text.h"

extern char** environ;

ProcessHoldingFile::ProcessHoldingFile(const std::filesystem::path& file) {
  // O_CLOEXEC keeps this descriptor itself out of the child, which gets the file only through the
  // dup2 onto standard input.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDIN_FILENO);
  char sleepProgram[] = "sleep";
  char duration[] = "300";
  char* arguments[] = {sleepProgram, duration, nullptr};
  if (posix_spawnp(&Child, "sleep", &actions, nullptr, arguments, environ) != 0) Child = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Closed whether or not the spawn worked; from here on only the child's standard input holds the
  // file.
  close(fd);
  if (Child < 0) {
    ADD_FAILURE() << "cannot start a process holding " << file;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 2 ms for up to 10 seconds; on a timeout the test fails, but the child stays and
  // the destructor still ends it.
  while (!platform::IsFileInUse(platform::FromPath(file))) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << file << " never showed as in use";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ProcessHoldingFile::~ProcessHoldingFile() {
  // Child is still -1 after a failed open or spawn, so there is nothing to kill or wait for.
  if (Child <= 0) return;
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
}
