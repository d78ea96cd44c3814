#!/usr/bin/env bash
# Sets up, builds the benchmarks in Release and runs them: reading one large
# stored file, the whole bootstrap cold and warm, settings files of growing
# size, then the start log's cost. Extra arguments go to
# each benchmark program (for example --benchmark_filter=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target vyr_bench_storage vyr_bench_bootstrap vyr_bench_settings \
  vyr_bench_start_log
"$build/bin/vyr_bench_storage" "$@"
"$build/bin/vyr_bench_bootstrap" "$@"
"$build/bin/vyr_bench_settings" "$@"
"$build/bin/vyr_bench_start_log" "$@"
