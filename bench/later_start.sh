#!/usr/bin/env bash
# Later start: how much Lornvale.exe adds to starting the game. In one Wine
# run, takes turns between Lornvale.exe with a current build (the game
# stand-in ends at once with "STOP: window closed") and lv_starter.exe, which
# only starts the same game process the same way and waits, plus the same
# starter with user32 and shell32 loaded at start (lv_starter_gui.exe), which
# shows what loading them costs by itself; Lornvale.exe loads them only on
# first call, so a later start should not pay it. Times are taken inside Windows
# (QueryPerformanceCounter around CreateProcess and the wait).
#   bash bench/later_start.sh [runs]      (default 21 of each)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
runs=${1:-21}
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target Lornvale game_standin lv_starter lv_starter_gui >/dev/null

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
rel="$LV_BUILD/bench-later-start"
rm -rf "$rel"
mkdir -p "$rel/engine" "$rel/bin" "$rel/logs"
cp "$LV_BUILD/Lornvale.exe" "$LV_BUILD/tests/lv_starter.exe" "$LV_BUILD/tests/lv_starter_gui.exe" "$rel/"
cp "$LV_BUILD/tests/lvboot.exe" "$rel/bin/"
printf '0.1\r\n' >"$rel/engine/version.txt"
printf 'release=0.1\n' >"$rel/bin/build.txt"

lv_wine_start
out="$LV_BUILD/bench-later-start.txt"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY wine "$rel/lv_starter.exe" time "$(winepath -w "$rel")" "$runs" >"$out" 2>&1 || status=$?
lv_wine_stop
cat "$out"
exit $status
