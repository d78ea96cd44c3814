#!/usr/bin/env bash
# The figures of the two Windows builds side by side: the figures program
# (bench/WindowsFigures.cpp) of BUILD/win64 and of BUILD/win32 run under the
# Wine of its width, in the build's own Wine prefix, then a table with the
# 32-bit figure over the 64-bit one. Needs scripts/build-windows.sh run first.
# Usage: scripts/bench-windows.sh [BUILD-FOLDER]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build-windows"}" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The benchmarks' data, as the Linux benchmarks collect it: the ELF programs
# and libraries of at least 64 KiB below /usr/bin and /usr/lib in path order,
# up to the given size (and one file more). Wine cannot walk those folders:
# it follows their links, some of which make loops.
collect_data() {
  local total=0 file
  while IFS= read -r -d '' file; do
    [ "$total" -lt "$1" ] || break
    [ "$(od -An -N4 -tx1 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
    cat "$file"
    total=$((total + $(stat -c %s "$file")))
  done < <(find /usr/bin /usr/lib -type f -size +65535c -print0 | LC_ALL=C sort -z)
}
data="$build/bench-data.bin"
# The bootstrap's installation takes the most: 66 MB.
[ -s "$data" ] || collect_data 66000000 >"$data"
export VYR_BENCH_DATA
VYR_BENCH_DATA=$(WINEPREFIX="$build/win64/wine-prefix" winepath -w "$data")

for width in win64 win32; do
  cmake --build "$build/$width" --target vyr-windows-figures >&2
  echo "== $width" >&2
  WINEPREFIX="$build/$width/wine-prefix" wine "$build/$width/bin/vyr-windows-figures.exe" |
    tee "$build/$width/figures.txt" >&2
  WINEPREFIX="$build/$width/wine-prefix" wineserver -k 2>/dev/null || true
done

echo "== side by side"
awk -F': ' '
  FNR == 1 { file++ }
  file == 1 { order[++n] = $1; first[$1] = $2 }
  file == 2 { second[$1] = $2 }
  END {
    printf "%-36s %16s %16s %10s\n", "figure", "64-bit", "32-bit", "32 / 64"
    for (i = 1; i <= n; i++) {
      name = order[i]
      if (name == "build") continue
      ratio = first[name] + 0 ? sprintf("%.2f", second[name] / first[name]) : "-"
      printf "%-36s %16s %16s %10s\n", name, first[name], second[name], ratio
    }
  }' "$build/win64/figures.txt" "$build/win32/figures.txt"
