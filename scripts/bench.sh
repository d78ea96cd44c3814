#!/usr/bin/env bash
# Sets up, builds the benchmarks in Release and runs them: reading one large
# stored file, the whole bootstrap cold and warm, settings files of growing
# size, the start log's cost; then the launcher with its database on a
# simulated file server (needs FUSE: as root), and starts beside a program
# that rewrites the database in place (bench/WriterStress.cpp). Extra
# arguments go to each of the first four benchmark programs (for example
# --benchmark_filter=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target vyr_bench_storage vyr_bench_bootstrap vyr_bench_settings \
  vyr_bench_start_log vyr_bench_share vyr_stress_writer
"$build/bin/vyr_bench_storage" "$@"
"$build/bin/vyr_bench_bootstrap" "$@"
"$build/bin/vyr_bench_settings" "$@"
"$build/bin/vyr_bench_start_log" "$@"
"$build/bin/vyr_bench_share"
"$build/bin/vyr_stress_writer"
