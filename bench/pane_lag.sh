#!/usr/bin/env bash
# How far the output pane trails the status line once a flood of setup output
# pauses. In one Wine run under Xvfb with a window manager: a script prints N
# lines of 100 bytes, pauses 1.5 s, then prints "@stage Tail" and "tail
# marker"; the driver notes when the status line reads "Tail" and when the
# pane shows "tail marker". Three rounds on the machine as it is, then three
# with two busy loops on every core (each bounded to 3 minutes and ended by
# its process id). Prints each lag and the median (goal 250 ms, at most
# 1 s). Times are taken inside Windows (QueryPerformanceCounter).
#   bash bench/pane_lag.sh [lines]      (default 60000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
lines=${1:-60000}
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target e2e_tests >/dev/null

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
out="$LV_BUILD/bench-pane-lag.txt"
status=0
LV_BENCH_LINES=$lines xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  source tests/wine_env.sh; lv_wine_start; lv_wm_start
  wine "$0" --gtest_also_run_disabled_tests --gtest_filter="WindowBench.*PaneLag*" >"$1" 2>&1
  status=$?
  lv_wine_stop; lv_wm_stop
  exit $status' "$LV_BUILD/tests/e2e_tests.exe" "$out" || status=$?
grep -E '^(lines|pane lag)' "$out" || cat "$out"
exit $status
