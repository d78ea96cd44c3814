#!/usr/bin/env bash
# Renders the Windows Tavra7 window in its four interface languages, as Wine
# draws it on a display of its own (Xvfb), into PNG files:
# BUILD/render/tavra7-{qz,kz,en,ru}.png. Needs a Windows build
# (scripts/build-windows.sh); uses its Wine prefix.
# Usage: scripts/render-tavra7-windows.sh [BUILD-FOLDER]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build-windows"}" && pwd)
program="$build/bin/tavra7-render.exe"
[ -f "$program" ] || cmake --build "$build" --target tavra7-render

export WINEPREFIX=${WINEPREFIX:-"$build/wine-prefix"} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
output="$build/render"
rm -rf "$output"
mkdir -p "$output"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  wine "$program" "$(winepath -w "$output")" >/dev/null
for bitmap in "$output"/tavra7-*.bmp; do
  convert "$bitmap" "${bitmap%.bmp}.png"
  rm "$bitmap"
  echo "${bitmap%.bmp}.png"
done
