// vyrdb log: the lines of the last starts of a program, from the start log in
// the home folder it uses (bootstrap/StartLog.h): each start's lines, which
// begin with "start as" and share its process id, in the order they were
// written, however starts that met mixed them in the file; the older
// generation of the log is read when the newer holds too few starts.
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CommandError.h"
#include "Commands.h"
#include "Files.h"
#include "InstalledProgram.h"
#include "LogFile.h"
#include "StartLog.h"
#include "Text.h"

namespace {

constexpr std::string_view kStartStep = "start as ";
constexpr std::string_view kEndStep = "ended after ";

// A line of the log: "<date> <time> [<process>] <program> <version> +<ms> ms: <step>".
struct LogLine {
  std::string Text;
  std::string Process;  // "[<id>]"
  std::string Step;     // after the time since the start
};

std::optional<LogLine> ParseLine(std::string text) {
  const std::size_t open = text.find(" [");
  const std::size_t close = text.find("] ", open == std::string::npos ? 0 : open);
  const std::size_t step = text.find(" ms: ", close == std::string::npos ? 0 : close);
  if (open == std::string::npos || close == std::string::npos || step == std::string::npos) {
    return std::nullopt;
  }
  LogLine line;
  line.Process = text.substr(open + 1, close - open);
  line.Step = text.substr(step + 5);
  line.Text = std::move(text);
  return line;
}

// The lines of the log file, the older generation's first; lines of another
// form are passed over.
std::vector<LogLine> ReadLog(const std::u16string& path, bool withOlder) {
  std::vector<LogLine> lines;
  for (const std::u16string& file :
       withOlder ? std::vector<std::u16string>{platform::RotatedLogPath(path), path}
                 : std::vector<std::u16string>{path}) {
    const std::optional<std::vector<std::uint8_t>> bytes = platform::ReadFileBytes(file);
    if (!bytes) continue;
    std::string text(bytes->begin(), bytes->end());
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (std::optional<LogLine> line = ParseLine(text.substr(at, end - at))) {
        lines.push_back(std::move(*line));
      }
      at = end + 1;
    }
  }
  return lines;
}

// Where each of the last `count` starts begins, oldest first.
std::vector<std::size_t> LastStarts(const std::vector<LogLine>& lines, std::size_t count) {
  std::vector<std::size_t> starts;
  for (std::size_t i = lines.size(); i-- > 0 && starts.size() < count;) {
    if (lines[i].Step.starts_with(kStartStep)) starts.push_back(i);
  }
  std::reverse(starts.begin(), starts.end());
  return starts;
}

// The start's lines: from its first on, those of its process, up to the
// start of the next one of that process.
std::vector<const LogLine*> LinesOfStart(const std::vector<LogLine>& lines, std::size_t first) {
  std::vector<const LogLine*> start{&lines[first]};
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    if (lines[i].Process != lines[first].Process) continue;
    if (lines[i].Step.starts_with(kStartStep)) break;
    start.push_back(&lines[i]);
  }
  return start;
}

}  // namespace

void LogCommand(const LogOptions& options, std::ostream& out) {
  if (options.Starts < 1) throw CommandError("--starts takes a count from 1", ExitCode::Usage);
  const InstalledProgram program = ProgramInFolder(options.ProgramFolder, options.As);
  const std::u16string path = HomeFolderOf(program) + std::u16string(kStartLogFileName);
  const std::string shown = platform::ToUtf8(path);
  std::string reason;
  if (!platform::ReadFileBytes(path, &reason)) {
    throw CannotDo("cannot read the start log " + shown + ": " + reason, reason);
  }
  const auto count = static_cast<std::size_t>(options.Starts);
  std::vector<LogLine> lines = ReadLog(path, false);
  if (LastStarts(lines, count).size() < count) lines = ReadLog(path, true);
  const std::vector<std::size_t> starts = LastStarts(lines, count);
  if (starts.empty()) throw CommandError("the start log " + shown + " holds no start");

  std::vector<const LogLine*> last;
  for (const std::size_t first : starts) {
    last = LinesOfStart(lines, first);
    for (const LogLine* line : last) out << line->Text << '\n';
  }
  const std::string& end = last.back()->Step;
  if (end.starts_with(kEndStep) && end.ends_with(": the program started")) return;
  const bool ended =
      end.starts_with(kEndStep) || end.starts_with("error: " + std::string(kEndStep));
  throw CommandError(
      "the last start in " + shown +
          (ended ? " started no program" : " did not end: it still runs, or it died"),
      ExitCode::Finding);
}
