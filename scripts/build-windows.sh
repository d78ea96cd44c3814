#!/usr/bin/env bash
# Builds the programs for 64-bit Windows from this clone (mingw-w64 cross
# compiler, the libraries from Debian's sources through build-deps.sh) and runs
# their tests under Wine, in a Wine prefix of the build folder and on a display
# of their own (Xvfb).
# Usage: build-windows.sh [BUILD_DIR] [extra cmake args...]   (default: build-windows)
# Each step below is one function, called in turn at the end; the last steps
# (installer, screenshots) run on displays and Wine servers of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-windows"}
shift || true
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake_args=("$@")

say() { echo "build-windows: $*" >&2; }

# One Wine prefix for the build and the tests, with a server that stays up
# between the test programs (each starts in a tenth of a second then). Wine
# gives a program its home and temporary folders from the prefix's registry,
# not from the host environment: they point at host variables here, so that
# the tests' programs never reach the prefix's own user profile.
start_wine() {
  export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_home="$build/wine-home"
  rm -rf "$wine_home" "$build/wine-temp"
  mkdir -p "$WINEPREFIX" "$wine_home" "$build/wine-temp"
  wineserver -p
  trap 'wineserver -k || true' EXIT
  wineboot --init
  local home temp
  home=$(winepath -w "$wine_home")
  temp=$(winepath -w "$build/wine-temp")
  # Volatile Environment is written anew at each server start: after it.
  set_registry_value 'HKCU\Volatile Environment' HOMEDRIVE "${home:0:2}"
  set_registry_value 'HKCU\Volatile Environment' HOMEPATH "${home:2}"
  set_registry_value 'HKCU\Environment' TEMP "$temp"
  set_registry_value 'HKCU\Environment' TMP "$temp"
  # A program that crashes ends at once instead of waiting in Wine's debugger
  # until the test's timeout (a prefix used before has no debugger left).
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    >/dev/null 2>&1 || true
}

set_registry_value() {
  wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null
}

build_programs() {
  local deps
  deps=$(VYR_DEPS_JOBS=${VYR_DEPS_JOBS:-2} "$root/scripts/build-deps.sh" windows)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVYR_WINDOWS_DEPS="$deps" "${cmake_args[@]}" >/dev/null
  cmake --build "$build" -j 2
}

# The windows and message boxes of the end-to-end tests need an X display.
# A test that leaves anything in the fallback home folder did not set its own.
# Wine's desktop process starts first, with no output handles: started by a
# test's program it would inherit ctest's output pipe and keep it open, and
# ctest would wait for it until the test's timeout.
run_tests() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
    wine explorer.exe </dev/null >/dev/null 2>&1 &
    sleep 5
    ctest --test-dir "$0" --output-on-failure -j 2' "$build"
  if [ -n "$(ls -A "$wine_home")" ]; then
    say "tests wrote into the fallback home folder instead of their own: $(ls -A "$wine_home")"
    exit 1
  fi
}

# The installer: made, installed silently, the installed launcher started on
# the demo installation, uninstalled silently (scripts/check-installer-windows.sh).
check_installer() {
  "$root/scripts/wine-display.sh" "$root/scripts/check-installer-windows.sh" "$build"
}

# The Tavra7 window in its four languages, as Wine draws it: render/*.png.
render_window() {
  "$root/scripts/render-tavra7-windows.sh" "$build"
}

"$root/scripts/setup.sh" windows
start_wine
build_programs
run_tests
check_installer
render_window
