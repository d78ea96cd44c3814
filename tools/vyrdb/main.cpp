// vyrdb: the admin tool for installed databases and installations.
#include <unistd.h>

#include <iostream>

#include "Environment.h"
#include "VyrdbApp.h"

int main(int argc, char** argv) {
  platform::SetInvocationPath(argv[0]);
  std::ostream* progress = isatty(STDERR_FILENO) ? &std::cerr : nullptr;
  return RunVyrdb(argc, argv, std::cout, std::cerr, progress);
}
