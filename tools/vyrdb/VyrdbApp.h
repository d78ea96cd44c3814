// The command line of the admin tool: parses the arguments with CLI11, runs
// the chosen command and turns every failure into one line on err and the
// exit code of its kind (CommandError.h): 0 done, 1 a finding, 2 a usage
// error, 3 and up could not do it. Never lets an exception escape.
#pragma once

#include <iosfwd>

#include "ProgressBar.h"

// progress: where and when the long commands draw their progress bars
// (standard error on a terminal).
int RunVyrdb(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const ProgressDisplay& progress);
