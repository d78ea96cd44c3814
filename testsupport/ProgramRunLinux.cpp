/*
 * Implements ProgramRun on Linux. It builds argv (program path first) and envp from Setup, then
 * posix_spawn starts the child with file actions for the folder and standard streams. WaitForExit
 * reaps the child by polling waitpid without blocking and stores the raw wait status. Once
 * ExitStatus holds a value, Signal and the destructor leave that pid alone, since it is already
 * reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramRun.h"

extern char** environ;

namespace {

// An entry without '=' yields its whole text as the name.
std::string VariableName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The pointers point into texts and end with the null exec needs; they stay valid only while texts
// lives unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Overrides come first, then each inherited entry whose name no override has; e.g. overrides
// {"A=1"} with environ {"A=0", "B=2"} give {"A=1", "B=2"}.
std::vector<std::string> InheritedEnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> environment = overrides;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    bool overridden = false;
    for (const std::string& override : overrides) {
      overridden = overridden || VariableName(override) == VariableName(entry);
    }
    if (!overridden) environment.push_back(entry);
  }
  return environment;
}

ProgramRun::ProgramRun(const std::filesystem::path& program, const Setup& setup) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), setup.Arguments.begin(), setup.Arguments.end());
  // A copy is needed because Pointers wants mutable strings.
  std::vector<std::string> environment = setup.Environment;
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.WorkingFolder) {
    // The file actions run in the order added, so this chdir comes first; a relative StandardError
    // or StandardOutput path then resolves inside the working folder.
    posix_spawn_file_actions_addchdir_np(&actions, setup.WorkingFolder->c_str());
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, setup.StandardError.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (setup.StandardOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.StandardOutput->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // posix_spawn returns an error number rather than setting errno; on failure Child is set to -1,
  // so Started() reports false.
  if (posix_spawn(&Child, program.c_str(), &actions, nullptr, argvPointers.data(),
                  environmentPointers.data()) != 0) {
    Child = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun() {
  // Nothing is done for a child never started, or one already reaped by WaitForExit.
  if (Child <= 0 || ExitStatus) return;
  kill(Child, SIGKILL);
  // The wait reaps the killed child so it leaves no zombie.
  waitpid(Child, nullptr, 0);
}

void ProgramRun::Signal(int signal) {
  if (Child > 0 && !ExitStatus) kill(Child, signal);
}

std::optional<int> ProgramRun::WaitForExit() {
  if (Child <= 0) return std::nullopt;
  PollUntil([this] {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. If kPollLimit passes first, ExitStatus
    // stays empty and nullopt is returned.
    if (waitpid(Child, &status, WNOHANG) == Child) ExitStatus = status;
    return ExitStatus.has_value();
  });
  return ExitStatus;
}
