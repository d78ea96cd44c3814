// Program files that the system refuses to start, each with the reason a
// start reports: a script whose interpreter is missing, a file with the ELF
// magic that is no program, and a real program (a copy of /bin/true) whose
// loader is renamed to one that does not exist. Linux only.
#pragma once

#include <string>
#include <vector>

struct UnstartableProgram {
  std::string Kind;
  std::string Content;
  std::string Reason;  // as platform::StartProgram words it
};

std::vector<UnstartableProgram> UnstartablePrograms();
