// The command line of the admin tool: parses the arguments with CLI11, runs
// the chosen command and turns every failure into one line on err and a
// non-zero exit code. Never lets an exception escape.
#pragma once

#include <iosfwd>

// progress: the stream for progress bars (standard error on a terminal), or null.
int RunVyrdb(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::ostream* progress);
