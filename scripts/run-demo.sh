#!/usr/bin/env bash
# The main job, end to end: sets everything up, builds (which makes the demo
# installation), runs the launcher on the demo installation and shows what the
# child program it started received.
# Usage: run-demo.sh [NAME [PARAMETERS...]]   NAME: Vyr6 (default), Vyr67,
# Tavra6, Tavra67 or Start; parameters are passed to the launcher. The build
# folder is VYR_BUILD_DIR, else build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VYR_BUILD_DIR:-"$root/build"}
"$root/scripts/build.sh" "$build"

demo="$build/demo-installation"
role=${1:-Vyr6}
shift || true
launcher="$demo/program/$role"
if [ ! -x "$launcher" ]; then
  echo "No launcher named $role in $demo/program (Vyr6, Vyr67, Tavra6, Tavra67, Start)." >&2
  exit 1
fi

# Seconds the launcher may take: on a display a message box waits for the
# user; offscreen nobody can press it, and its text is on standard error.
limit=60
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running the launcher offscreen (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi
[ "${QT_QPA_PLATFORM:-}" != offscreen ] || limit=20

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$build/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# Reports of earlier runs go first, so that only this run's report is shown.
find "$demo/home" -name '*.received.txt' -delete 2>/dev/null || true

echo "Demo installation: $demo/program"
echo "  databases in list order: ARCHIVE (group 2, passed over), RU_VYR (group 1, holds the programs)"
echo "Running: $launcher $*"
echo "(the launcher stays minimised for five seconds, then closes)"
status=0
timeout "$limit" "$launcher" "$@" >/dev/null || status=$?
if [ "$status" -eq 124 ]; then
  echo "The launcher was still open after $limit s: it shows a message box (its text is above)" \
    "that nobody pressed." >&2
  exit 1
elif [ "$status" -ne 0 ]; then
  echo "The launcher did not end normally (exit status $status)." >&2
  exit 1
fi

deadline=$((SECONDS + 10))
report=""
while [ -z "$report" ] && [ "$SECONDS" -lt "$deadline" ]; do
  report=$(find "$demo/home" -name '*.received.txt' 2>/dev/null | head -n 1)
  [ -n "$report" ] || sleep 0.1
done
if [ -z "$report" ]; then
  echo "The child program reported nothing; the launcher's error line above says why." >&2
  exit 1
fi

folder=$(dirname "$report")
echo
echo "== Home folder $folder, as the launcher left it:"
ls -l "$folder" | grep -v '\.received\.txt$'
echo
echo "== The child program received ($report):"
cat "$report"
