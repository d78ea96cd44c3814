/*
 * Builds the three unstartable programs. The script and the fake ELF are fixed texts. The
 * missing-loader case copies the bytes of the real /bin/true and replaces its loader path with a
 * name of the same length. Each expected reason joins the path to the system's own message for
 * ENOENT, or is the ENOEXEC message alone.
 */
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ExecutableInterpreter.h"
#include "TestFiles.h"
#include "UnstartablePrograms.h"

std::vector<UnstartableProgram> UnstartablePrograms() {
  const std::string noSuchFile = std::system_category().message(ENOENT);
  // canonical resolves /bin/true through any symlink to the real file, whose bytes are read below.
  const std::filesystem::path real = std::filesystem::canonical("/bin/true");
  const std::string loader = platform::ExecutableInterpreter(real);
  std::string withoutLoader = ReadText(real);
  const std::size_t at = withoutLoader.find(loader);
  // It throws when no loader is named, or when that name is not found in the file's bytes.
  if (loader.empty() || at == std::string::npos) {
    throw std::runtime_error(real.string() + " names no loader");
  }
  // Only the last character changes, so the length and every offset in the ELF stay the same; e.g.
  // ".../ld.so.2" becomes ".../ld.so.#".
  const std::string renamed = loader.substr(0, loader.size() - 1) + "#";
  withoutLoader.replace(at, loader.size(), renamed);
  return {
      {"missing interpreter", "#!/nonexistent/sh -e\necho never\n",
       "/nonexistent/sh: " + noSuchFile},
      {"not a program",
       std::string("\x7f"
                   "ELF") +
           std::string(60, '\x01'),
       std::system_category().message(ENOEXEC)},
      {"missing loader", withoutLoader, renamed + ": " + noSuchFile},
  };
}
