#!/usr/bin/env bash
# Builds the programs for 64-bit and for 32-bit Windows from this clone
# (mingw-w64 cross compilers, the libraries from Debian's sources through
# build-deps.sh) into BUILD_DIR/win64 and BUILD_DIR/win32, and runs each
# build's tests under the Wine of its width, in a Wine prefix of its build
# folder and on a display of their own (Xvfb). Then the one installer (made
# by the 32-bit build, holding both) is checked under both Wines, and the
# Tavra7 window rendered once, from the 64-bit build.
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

# The settings of one width: its build folder, toolchain, libraries' flavour
# and Wine architecture.
use_width() {
  case "$1" in
    win64) toolchain=mingw-w64-x86_64 deps_flavour=windows wine_arch=win64 ;;
    win32) toolchain=mingw-w64-i686 deps_flavour=windows32 wine_arch=win32 ;;
  esac
  width_build="$build/$1"
  mkdir -p "$width_build"
}

# One display per width (Xvfb), begun before the Wine server: the desktop
# process that the first boot of a new prefix starts belongs to the display
# of its time, and a server begun without one could open no window later.
start_display() {
  local number_file="$width_build/xvfb-display"
  rm -f "$number_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local tries=0
  until [ -s "$number_file" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      say "the X display (Xvfb) did not start"
      exit 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$number_file")"
}

stop_display() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  unset DISPLAY
}

# One Wine prefix per build for the build and the tests, with a server that
# stays up between the test programs (each starts in a tenth of a second
# then). Wine gives a program its home and temporary folders from the
# prefix's registry, not from the host environment: they point at host
# variables here, so that the tests' programs never reach the prefix's own
# user profile. A 32-bit prefix is one of its own (WINEARCH=win32).
start_wine() {
  export WINEPREFIX="$width_build/wine-prefix" WINEARCH=$wine_arch WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
  wine_home="$width_build/wine-home"
  rm -rf "$wine_home" "$width_build/wine-temp"
  mkdir -p "$WINEPREFIX" "$wine_home" "$width_build/wine-temp"
  wineserver -p
  trap 'wineserver -k || true; stop_display' EXIT
  wineboot --init
  local home temp
  home=$(winepath -w "$wine_home")
  temp=$(winepath -w "$width_build/wine-temp")
  # Volatile Environment is written anew at each server start: after it.
  set_registry_value 'HKCU\Volatile Environment' HOMEDRIVE "${home:0:2}"
  set_registry_value 'HKCU\Volatile Environment' HOMEPATH "${home:2}"
  set_registry_value 'HKCU\Environment' TEMP "$temp"
  set_registry_value 'HKCU\Environment' TMP "$temp"
  # A program that crashes ends at once instead of waiting in Wine's debugger
  # until the test's timeout (a prefix used before has no debugger left).
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    /reg:64 >/dev/null 2>&1 || true
}

stop_wine() {
  wineserver -k || true
  trap - EXIT
  unset WINEPREFIX WINEARCH
  stop_display
}

# `wine reg` is the 32-bit reg.exe once the 32-bit Wine is installed: /reg:64
# makes it write the system's own view, which a 64-bit program reads (a
# 32-bit system has no other).
set_registry_value() {
  wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f /reg:64 >/dev/null
}

# extra: cmake arguments of this width only.
build_programs() {
  local deps
  deps=$(VYR_DEPS_JOBS=${VYR_DEPS_JOBS:-2} "$root/scripts/build-deps.sh" "$deps_flavour")
  cmake -S "$root" -B "$width_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DVYR_WINDOWS_DEPS="$deps" "$@" "${cmake_args[@]}" >/dev/null
  cmake --build "$width_build" -j 2
}

# The windows and message boxes of the end-to-end tests open on the width's
# display. A test that leaves anything in the fallback home folder did not set its own.
# Wine's desktop process starts first, with no output handles: started by a
# test's program it would inherit ctest's output pipe and keep it open, and
# ctest would wait for it until the test's timeout.
run_tests() {
  wine explorer.exe </dev/null >/dev/null 2>&1 &
  sleep 5
  # A test program of the 32-bit build now and then crashes in Wine's process
  # teardown after its tests passed (a few times in a run of all of them on a
  # new prefix), and Wine of either width once in a while fails to start a
  # test program at all ("ShellExecuteEx failed"); a second try tells that
  # from a failing test.
  ctest --test-dir "$width_build" --output-on-failure -j 2 --repeat until-pass:2
  if [ -n "$(ls -A "$wine_home")" ]; then
    say "tests wrote into the fallback home folder instead of their own: $(ls -A "$wine_home")"
    exit 1
  fi
}

# One width built and its tests run under the Wine of that width.
build_and_test() {
  local width=$1
  shift
  use_width "$width"
  say "$width: build and tests"
  start_display
  start_wine
  build_programs "$@"
  run_tests
  stop_wine
}

# The installer: made, installed silently under each Wine, the installed
# launcher started on the demo installation, uninstalled silently
# (scripts/check-installer-windows.sh).
check_installer() {
  local width
  cmake --build "$build/win32" --target installer
  for width in win64 win32; do
    WINEPREFIX="$build/$width/wine-prefix" \
      "$root/scripts/wine-display.sh" "$root/scripts/check-installer-windows.sh" "$build" "$width"
  done
}

# The Tavra7 window in its four languages, as Wine draws it: win64/render/*.png.
render_window() {
  "$root/scripts/render-tavra7-windows.sh" "$build/win64"
}

"$root/scripts/setup.sh" windows
build_and_test win64
build_and_test win32 -DVYR_WIN64_BUILD="$build/win64"
check_installer
render_window
