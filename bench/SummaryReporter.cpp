/*
 * Prints as the console reporter does, then keeps each iteration run's real time, CPU time and
 * byte rate for the summary.
 */
#include "SummaryReporter.h"

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration) continue;
    const std::string& name = run.run_name.function_name;
    // A later run of the same function overwrites this entry; the by-run maps tell runs apart by
    // their arguments.
    Milliseconds[name] = run.GetAdjustedRealTime();  // every benchmark here reports in ms
    const std::string runName = name + "/" + run.run_name.args;
    MillisecondsByRun[runName] = run.GetAdjustedRealTime();
    CpuMillisecondsByRun[runName] = run.GetAdjustedCPUTime();
    const auto it = run.counters.find("bytes_per_second");
    if (it != run.counters.end()) BytesPerSecond[name] = it->second.value;
  }
}
