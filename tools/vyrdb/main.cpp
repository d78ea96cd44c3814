// vyrdb: the admin tool for installed databases and installations.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Environment.h"
#include "VyrdbApp.h"

int main(int argc, char** argv) {
  platform::SetInvocationPath(argv[0]);
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // Progress bars on a terminal only: redirected output stays quiet.
  ProgressDisplay progress;
  if (isatty(STDERR_FILENO)) progress.Out = &std::cerr;
  return RunVyrdb(static_cast<int>(arguments.size()), pointers.data(), std::cout, std::cerr,
                  progress);
}
