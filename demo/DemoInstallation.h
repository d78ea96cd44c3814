// The demo installation that the build makes from the demo child program: a
// program folder with the settings and database list files of both families,
// a database of group 2 listed first and one of group 1 holding the child
// under every stored program name, and the launcher linked under its role
// names. Home and temporary folders lie beside it, never in the user's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

struct DemoInstallationLayout {
  std::filesystem::path Program;  // root/program: settings, lists, Db/, role links
  std::filesystem::path Home;     // root/home: HomePath of every role
  std::filesystem::path Temp;     // root/temp: TempPath of every role
};

DemoInstallationLayout DemoLayout(const std::filesystem::path& root);

// Replaces whatever lies in root with a fresh demo installation. launcher: the
// launcher binary to link under the role names, or none. Raises
// std::runtime_error with a one-line reason on failure.
void MakeDemoInstallation(const std::filesystem::path& root,
                          std::span<const std::uint8_t> childProgram,
                          const std::optional<std::filesystem::path>& launcher);
