#!/usr/bin/env bash
# Runs one GoogleTest program under Wine (in the caller's display setting and
# wineserver) with a report in build/results, then runs the tests that failed
# once more, into <report>-retry.xml. Wine now and then fails a process start
# under load (Windows error 1359); summarize.py counts a test that passes on
# its second run as passed, and names it.
#   wine_gtest.sh <program> <report name> <results dir> <results dir as a Windows path> [gtest filter]
set -uo pipefail
exe=$1 name=$2 results=$3 wresults=$4 filter=${5:-*}
wine "$exe" --gtest_filter="$filter" --gtest_output="xml:$wresults\\$name.xml" >"$results/$name.log" 2>&1
failed=$(python3 - "$results/$name.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except Exception:
    sys.exit(0)
names = [f"{c.get('classname')}.{c.get('name')}" for c in root.iter("testcase")
         if c.find("failure") is not None or c.find("error") is not None]
print(":".join(names))
PY
)
if [ -n "$failed" ]; then
  echo "   running again: $failed" >>"$results/$name.log"
  wine "$exe" --gtest_filter="$failed" --gtest_output="xml:$wresults\\$name-retry.xml" >"$results/$name-retry.log" 2>&1
fi
exit 0
