#!/usr/bin/env bash
# Builds the programs for 64-bit Windows from this clone (mingw-w64 cross
# compiler, the libraries from Debian's sources) and runs their tests under
# Wine in a Wine prefix of the build folder, on a display of their own (Xvfb).
# Usage: build-windows.sh [BUILD_DIR] [extra cmake args...]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-windows"}
shift || true
mkdir -p "$build"
build=$(cd "$build" && pwd)

"$root/scripts/setup.sh" windows
deps=$("$root/scripts/windows-deps.sh")

# One Wine prefix for the build and the tests, with a server that stays up
# between the test programs (each starts in a tenth of a second then).
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wineboot --init

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVYR_WINDOWS_DEPS="$deps" "$@" >/dev/null
cmake --build "$build" -j 2
# The windows and message boxes of the end-to-end tests need an X display.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$build" --output-on-failure -j 2
