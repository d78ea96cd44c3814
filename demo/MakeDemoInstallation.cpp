// Makes the demo installation: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoInstallation.h"
#include "Environment.h"
#include "Files.h"
#include "Text.h"

namespace {

// The settings name the demo's folders as its programs see them: absolute and
// in the system's own form (a drive and "\" separators on Windows).
std::filesystem::path NativeAbsolute(const std::string& utf8) {
  return std::filesystem::absolute(std::filesystem::path(platform::FromUtf8(utf8)))
      .make_preferred();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (arguments.size() < 3 || arguments.size() > 4) {
    std::cerr << "usage: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]\n";
    return 2;
  }
  try {
    const std::optional<std::filesystem::path> launcher =
        arguments.size() == 4 ? std::optional(NativeAbsolute(arguments[3])) : std::nullopt;
    const std::optional<std::vector<std::uint8_t>> child =
        platform::ReadFileBytes(platform::FromUtf8(arguments[2]));
    if (!child) throw std::runtime_error("cannot read " + arguments[2]);
    MakeDemoInstallation(NativeAbsolute(arguments[1]), *child, launcher);
  } catch (const std::exception& error) {
    std::cerr << "vyr-make-demo: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
