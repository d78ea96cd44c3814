// Makes the demo installation: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoInstallation.h"
#include "Files.h"
#include "Text.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]\n";
    return 2;
  }
  try {
    const std::optional<std::filesystem::path> launcher =
        argc == 4 ? std::optional<std::filesystem::path>(argv[3]) : std::nullopt;
    const std::optional<std::vector<std::uint8_t>> child =
        platform::ReadFileBytes(platform::FromUtf8(argv[2]));
    if (!child) throw std::runtime_error(std::string("cannot read ") + argv[2]);
    MakeDemoInstallation(argv[1], *child, launcher);
  } catch (const std::exception& error) {
    std::cerr << "vyr-make-demo: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
