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
exec bash "$(dirname "$0")/window_bench.sh" "WindowBench.*AgainstBatch" "${1:-200000}" "^(lines|whole|up to|ratio|WM_NULL)"
