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
exec bash "$(dirname "$0")/window_bench.sh" "WindowBench.*PaneLag*" "${1:-60000}" "^(lines|pane lag)"
