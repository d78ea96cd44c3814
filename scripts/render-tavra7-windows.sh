#!/usr/bin/env bash
# Renders the Windows Tavra7 window in its four interface languages, as Wine
# draws it on a display of its own (Xvfb), into PNG files:
# BUILD/render/tavra7-{qz,kz,en,ru}.png. Needs a Windows build
# (scripts/build-windows.sh); uses its Wine prefix.
# Usage: scripts/render-tavra7-windows.sh [BUILD-FOLDER]   (default: build-windows/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build-windows/win64"}" && pwd)
program="$build/bin/tavra7-render.exe"
[ -f "$program" ] || cmake --build "$build" --target tavra7-render

export WINEPREFIX=${WINEPREFIX:-"$build/wine-prefix"} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
output="$build/render"
rm -rf "$output"
mkdir -p "$output"
# Wine has no Arial of its own; Liberation Sans has its metrics and the
# Kazakh letters, as Arial has them on Windows.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f \
  /reg:64 >/dev/null
"$root/scripts/wine-display.sh" \
  sh -c 'wine "$0" "$(winepath -w "$1")" >/dev/null' "$program" "$output"
for bitmap in "$output"/tavra7-*.bmp; do
  convert "$bitmap" "${bitmap%.bmp}.png"
  rm "$bitmap"
  echo "${bitmap%.bmp}.png"
done
