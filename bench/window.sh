#!/usr/bin/env bash
# The launcher window under a flood of setup output. In one Wine run under
# Xvfb with a window manager (openbox, as on a player's desktop): the same
# flood ("spam N 100": N lines of 100 bytes) with --batch and in window mode,
# once to the run's end ("@done": both end with "no build after setup", the
# window closing first) and once up to the disc-image question ("@need-iso",
# which leaves the window's closing out). Meanwhile a driver sends WM_NULL to
# the window with SendMessageTimeoutW every 50 ms. Prints the times, both
# ratios and the 99th percentile of the WM_NULL answer times (goals, as the
# median of 3 runs: both ratios <= 1.2, p99 <= 50 ms). Times are taken inside
# Windows (QueryPerformanceCounter).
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
  source tests/wine_env.sh; lv_wine_start; lv_wm_start
  wine "$0" --gtest_also_run_disabled_tests --gtest_filter="WindowBench.*AgainstBatch" >"$1" 2>&1
  status=$?
  lv_wine_stop; lv_wm_stop
  exit $status' "$LV_BUILD/tests/e2e_tests.exe" "$out" || status=$?
grep -E '^(lines|whole|up to|ratio|WM_NULL)' "$out" || cat "$out"
exit $status
