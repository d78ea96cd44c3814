#!/usr/bin/env bash
# Renders the Tavra7 window in its four interface languages into PNG files
# under a display of its own (xvfb-run): BUILD/render/tavra7-{qz,kz,en,ru}.png.
# Usage: scripts/render-tavra7.sh [BUILD-FOLDER]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tavra7-render
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tavra7-render" "$build/render"
