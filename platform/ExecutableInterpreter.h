// What the Linux kernel runs to start a program file before the program
// itself: the interpreter of a "#!" script, the loader of a dynamically linked
// ELF program. A start that fails for want of it names it. Linux files only.
#pragma once

#include <string>

namespace platform {

// The interpreter named on a script's "#!" line, or the ELF program's
// interpreter (its PT_INTERP header, 32- or 64-bit, either byte order); empty
// when the file names none or cannot be read.
std::string ExecutableInterpreter(const std::string& path);

}  // namespace platform
