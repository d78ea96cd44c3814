// Makes the demo installation: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]
#include <exception>
#include <iostream>
#include <optional>

#include "DemoInstallation.h"
#include "InstallationWriter.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: vyr-make-demo ROOT CHILD_PROGRAM [LAUNCHER]\n";
    return 2;
  }
  try {
    const std::optional<std::filesystem::path> launcher =
        argc == 4 ? std::optional<std::filesystem::path>(argv[3]) : std::nullopt;
    MakeDemoInstallation(argv[1], ReadFileBytes(argv[2]), launcher);
  } catch (const std::exception& error) {
    std::cerr << "vyr-make-demo: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
