#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs each for SECONDS seconds
# (default 30) on a copy of its seed corpus. Findings land in
# build-fuzz/findings/NAME/; the script fails when any target found one.
# Usage: fuzz.sh [SECONDS] [NAME...]   (no names: every target)
# VYR_FUZZ_PREFIX: folders with instrumented libraries that the targets link
# instead of the system's, as scripts/build-deps.sh fuzz prints them:
#   VYR_FUZZ_PREFIX=$(scripts/build-deps.sh fuzz) scripts/fuzz.sh 1800 damaged_database
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-30}
shift || true

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVYR_FUZZ=ON -DVYR_SANITIZE=address,undefined -DVYR_BUILD_GUI=OFF -DVYR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_PREFIX_PATH="${VYR_FUZZ_PREFIX:-}" -U 'BERKELEYDB_*' >/dev/null
cmake --build "$build" --target fuzzers

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in "$root"/fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
fi

failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  scratch="$build/scratch/$name"
  mkdir -p "$corpus" "$findings" "$scratch"
  echo "== $name: $seconds s"
  if ! TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzzers/$name" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$name"; then
    failed+=("$name")
  fi
  rm -rf "$scratch"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzz targets with findings: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
