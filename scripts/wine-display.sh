#!/usr/bin/env bash
# Runs a command on a display of its own (Xvfb) with a Wine server of its own
# for WINEPREFIX: a server begun on another display cannot open windows on
# this one, so a running one is ended first, and this one with the display.
# Usage: scripts/wine-display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
wineserver -k 2>/dev/null || true
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  sh -c '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' sh "$@"
