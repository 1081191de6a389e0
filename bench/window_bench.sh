#!/usr/bin/env bash
# Shared by bench/window.sh and bench/pane_lag.sh: builds e2e_tests and runs
# its disabled measurements that match a filter, in one Wine run under Xvfb
# with a window manager (openbox, as on a player's desktop), then prints the
# result lines.
#   bash bench/window_bench.sh <gtest filter> <lines> <result-line pattern>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
filter=$1; lines=$2; results=$3
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target e2e_tests >/dev/null

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
out="$LV_BUILD/bench-$(echo "$filter" | tr -c 'A-Za-z0-9\n' '-').txt"
status=0
LV_BENCH_LINES=$lines xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  source tests/wine_env.sh; lv_wine_start; lv_wm_start
  wine "$0" --gtest_also_run_disabled_tests --gtest_filter="$1" >"$2" 2>&1
  status=$?
  lv_wine_stop; lv_wm_stop
  exit $status' "$LV_BUILD/tests/e2e_tests.exe" "$filter" "$out" || status=$?
grep -E "$results" "$out" || cat "$out"
exit $status
