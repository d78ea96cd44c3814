// The demo child program: stands in for the programs that the installed
// databases store. It prints what the launcher handed it -- the name it was
// started as, its arguments, its working folder and the two settings files it
// finds beside itself -- and records the same text beside itself in
// "<own file name>.received.txt", so that a script can show it afterwards.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder the program was started from: the folder of argv[0], or of the
// running executable when argv[0] holds none.
fs::path OwnFolder(const char* argv0) {
  const fs::path invoked(argv0);
  if (invoked.has_parent_path()) return invoked.parent_path();
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "(not found)\n";
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  if (!content.empty() && content.back() != '\n') content += '\n';
  return content;
}

std::string Report(int argc, char** argv, const fs::path& folder) {
  std::ostringstream report;
  std::error_code error;
  report << "Started as: " << argv[0] << "\n";
  report << "Arguments (" << argc - 1 << "):\n";
  for (int i = 1; i < argc; ++i) report << "  [" << i << "] \"" << argv[i] << "\"\n";
  report << "Working folder: " << fs::current_path(error).string() << "\n";
  for (const char* settings : {"Lumb.prog.ini", "Lumb.db.ini"}) {
    report << "--- " << settings << " beside me:\n" << FileText(folder / settings);
  }
  return report.str();
}

// Written to a temporary name and renamed, so a reader never sees half of it.
bool Record(const fs::path& file, const std::string& text) {
  const fs::path temporary = fs::path(file).concat(".part");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  std::error_code error;
  fs::rename(temporary, file, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 1;
  const fs::path folder = OwnFolder(argv[0]);
  const std::string report = Report(argc, argv, folder);
  std::cout << report << std::flush;
  const fs::path recordFile = folder / (fs::path(argv[0]).filename().string() + ".received.txt");
  if (!Record(recordFile, report)) {
    std::cerr << "demo child: cannot write " << recordFile.string() << "\n";
    return 1;
  }
  return 0;
}
