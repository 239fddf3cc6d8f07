#!/usr/bin/env bash
# Start-up of Quillfern.exe to its first window against a bare Win32 program that shows the same
# box, alternating, under Wine in a virtual display.
#   scripts/startup-bench.sh [runs, default 20]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUILLFERN_ROOT"

runs="${1:-20}"
build=build/mingw
if [ ! -f "$build/bench/startup_bench.exe" ]; then
    build_windows
fi
prepare_wine_prefix "${TMPDIR:-/tmp}/quillfern-bench-prefix"
trap stop_display EXIT
start_display 1920x1080x24
wine "$build/bench/startup_bench.exe" "$build/Quillfern.exe" "$build/bench/startup_minimal.exe" \
    "$runs"
wineserver -k || true
