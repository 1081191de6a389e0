#!/usr/bin/env bash
# The launcher window under a flood of setup output. In one Wine run under
# Xvfb: the same scenario ("spam N 100": N lines of 100 bytes, then "@done")
# first with --batch, then in window mode while a driver sends WM_NULL to the
# window with SendMessageTimeoutW every 50 ms. Prints both times, their ratio
# and the 99th percentile of the WM_NULL answer times (goals, as the median of
# 3 runs: ratio <= 1.3, p99 <= 50 ms). Times are taken inside Windows
# (QueryPerformanceCounter).
#   bash bench/window.sh [lines]      (default 200000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
lines=${1:-200000}
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target e2e_tests >/dev/null

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
out="$LV_BUILD/bench-window.txt"
status=0
LV_BENCH_LINES=$lines xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  source tests/wine_env.sh; lv_wine_start
  wine "$0" --gtest_also_run_disabled_tests --gtest_filter="WindowBench.*" >"$1" 2>&1
  status=$?
  lv_wine_stop
  exit $status' "$LV_BUILD/tests/e2e_tests.exe" "$out" || status=$?
grep -E '^(lines|batch|window|ratio|WM_NULL)' "$out" || cat "$out"
exit $status
