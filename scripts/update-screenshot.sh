#!/usr/bin/env bash
# Builds Quillfern.exe and refreshes the start-screen pictures the README shows, each from a run
# of the real program in a virtual display: docs/start-screen.png (English), and for the
# translating section docs/start-screen-<language>.png of Arabic, Japanese, Thai and German,
# their language chosen by a settings file beside the program.
# Usage: update-screenshot.sh [build folder, default build/mingw]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUILLFERN_ROOT"
build="${1:-build/mingw}"

cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Quillfern

# A fresh folder and Wine prefix (with the fonts and font links of the tests), and an English
# user: no stored language choice or settings file of an earlier run changes a picture.
work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-update-shot.XXXXXX")
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp "$build/Quillfern.exe" "$work/"
prepare_wine_prefix "$work/wineprefix"
export LANG=en_US.UTF-8 LC_ALL=
mkdir -p docs
bash scripts/screenshot.sh "$work/Quillfern.exe" docs/start-screen.png 1280x720x24
echo "docs/start-screen.png updated"

for shot in 18:arabic 6:japanese 17:thai 0:german; do
    index=${shot%%:*}
    name=${shot#*:}
    mkdir -p "$work/$name"
    cp "$build/Quillfern.exe" "$work/$name/"
    # A writable settings file beside the program is the one it uses.
    printf '[Program]\r\nlng=%s\r\n' "$index" > "$work/$name/Quillfern.ini"
    bash scripts/screenshot.sh "$work/$name/Quillfern.exe" "docs/start-screen-$name.png" 1280x720x24
    echo "docs/start-screen-$name.png updated"
done
