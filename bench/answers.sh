#!/usr/bin/env bash
# How fast the launcher's window answers while the setup floods its output,
# against a window of the same class that only takes its messages
# (bench/idle_window.cpp). In one Wine run under Xvfb with a window manager:
# a script prints N lines of 100 bytes, then "@need-iso"; meanwhile both
# windows get WM_NULL through SendMessageTimeoutW every 10 ms. Rounds with
# two busy loops on every core (each bounded to 3 minutes and ended by its
# process id), then rounds on the machine as it is. Prints p50, p95, p99 and
# the slowest answer of both windows and the ratio of their p99 (goal: the
# launcher's p99 at most twice the idle window's, or 16 ms where that is
# more). Times are taken inside Windows (QueryPerformanceCounter).
#   bash bench/answers.sh [lines] [rounds]      (default 200000 3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target idle_window >/dev/null
export LV_BENCH_ROUNDS=${2:-3}
exec bash "$top/bench/window_bench.sh" "AnswerBench.*" "${1:-200000}" "^(lines|busy|quiet|  |p99)"
