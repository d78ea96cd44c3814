#include "ExecutableData.h"

#include <bzlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

bool IsElf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

}  // namespace

ByteVector CollectExecutableData(std::size_t size) {
  std::vector<fs::path> candidates;
  for (const char* folder : {"/usr/bin", "/usr/lib"}) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error) && it->file_size(error) >= 65536) {
        candidates.push_back(it->path());
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  ByteVector data;
  for (const fs::path& path : candidates) {
    if (data.size() >= size) break;
    if (!IsElf(path)) continue;
    std::ifstream in(path, std::ios::binary);
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  data.resize(std::min(data.size(), size));
  return data;
}

ByteVector CompressChunk(std::span<const std::uint8_t> content) {
  ByteVector out(content.size() + content.size() / 100 + 600);
  auto size = static_cast<unsigned int>(out.size());
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                           const_cast<char*>(reinterpret_cast<const char*>(content.data())),
                           static_cast<unsigned int>(content.size()), 9, 0, 30);
  out.resize(size);
  return out;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration) continue;
    const std::string& name = run.run_name.function_name;
    Milliseconds[name] = run.GetAdjustedRealTime();  // every benchmark here reports in ms
    const std::string runName = name + "/" + run.run_name.args;
    MillisecondsByRun[runName] = run.GetAdjustedRealTime();
    CpuMillisecondsByRun[runName] = run.GetAdjustedCPUTime();
    const auto it = run.counters.find("bytes_per_second");
    if (it != run.counters.end()) BytesPerSecond[name] = it->second.value;
  }
}
