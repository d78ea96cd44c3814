// Idle processes of this user for the benchmarks: copies of sleep that do
// nothing until the object ends them, each by its pid; each also dies with the
// benchmark should that end first. Benchmark code only; single-threaded.
#pragma once

#include <sys/types.h>

#include <vector>

class IdleProcesses {
 public:
  // Returns once every process runs sleep. Throws std::runtime_error when one
  // cannot be started, after ending those already started.
  explicit IdleProcesses(int count);
  ~IdleProcesses();
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;

 private:
  void EndAll();  // kills and reaps each by its pid

  std::vector<pid_t> Pids;
};
