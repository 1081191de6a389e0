#!/usr/bin/env bash
# Setup reader speed: Lornvale.exe --batch --setup reading a script that
# prints many lines, against a bare program that only drains the same
# script's output through the same kind of pipe; both timed inside Wine with
# QueryPerformanceCounter, alternating, in one run. Reports the median ratio.
#   bash bench/reader.sh [rounds] [lines] [bytes per line]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}; lines=${2:-200000}; length=${3:-100}
cd "$top"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target Lornvale python_standin reader_bench >/dev/null
export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh

rel="$LV_BUILD/bench-tmp/release"
rm -rf "$rel"; mkdir -p "$rel/engine/python" "$rel/engine/src/tools/release"
cp "$LV_BUILD/Lornvale.exe" "$rel/"
cp "$LV_BUILD/tests/python.exe" "$rel/engine/python/"
printf '0.1\r\n' > "$rel/engine/version.txt"
printf 'spam %s %s\nprint @done\n' "$lines" "$length" > "$rel/engine/src/tools/release/setup.py"

lv_wine_start
wine "$LV_BUILD/bench/reader_bench.exe" "$(winepath -w "$rel")" "$rounds" > "$LV_BUILD/bench-tmp/reader.txt" 2>&1 || true
lv_wine_stop
cat "$LV_BUILD/bench-tmp/reader.txt"
