#!/usr/bin/env bash
# Runs one GoogleTest program under Wine (in the caller's display setting and
# wineserver) with a report in build/results.
#
# Wine now and then fails a process start under load with Windows error 1359
# (ERROR_INTERNAL_ERROR). A test whose first failure is the harness's own
# "cannot start ... (Windows error 1359)" is run once more, into
# <report>-retry.xml, and listed with that failure in retries.tsv;
# summarize.py takes its outcome from the second run and names it. Any other
# failure stays a failure and is not run again, even when the code shows up
# elsewhere in the test's output (a launcher's log line of a start that
# recovered says it too).
#
# The stage, its first run and a run again together, is bounded by
# LV_STAGE_SECONDS (default 1800) and the run's deadline (tests/bounds.sh):
# past it the program is stopped, the stage fails with status 124, and the
# stage goes to overtime.tsv for summarize.py.
#
# Appends "<report name>\t<exit status>" to stages.tsv: the program's status,
# or the second run's when every failed test was run again and the first
# status was GoogleTest's for failed tests. So a crash after the report was
# written (teardown, static destructors) is not lost.
# Exits with that status.
#   wine_gtest.sh <program> <report name> <results dir> <results dir as a Windows path> [gtest filter]
set -uo pipefail
exe=$1 name=$2 results=$3 wresults=$4 filter=${5:-*}
bound=${LV_STAGE_SECONDS:-1800}
rm -f "$results/$name.xml" "$results/$name-retry.xml"
source "$(dirname "$0")/bounds.sh"
export LV_RESULTS=$results
began=$SECONDS

# Runs wine within what is left of the stage's bound and the run's time; a
# run stopped there is noted once.
bounded_wine() {
  local left=$((bound - (SECONDS - began))) time why=bound status
  [ "$left" -lt 0 ] && left=0
  time=$(lv_time_for "$left")
  [ "$time" -lt "$left" ] && why=deadline
  if [ "$time" -gt 0 ]; then
    timeout --kill-after=10 "$time" wine "$@"
    status=$?
    [ "$status" = 124 ] || [ "$status" = 137 ] || return "$status"
  fi
  if [ "$why" = deadline ]; then lv_overtime "$name" $((SECONDS - began)) deadline; else lv_overtime "$name" "$bound" bound; fi
  return 124
}

bounded_wine "$exe" --gtest_filter="$filter" --gtest_output="xml:$wresults\\$name.xml" >"$results/$name.log" 2>&1
status=$?

# "<test>\t<cause or empty>" of every failed test in the report: the cause is
# the test's first failure when that is a start refused with error 1359.
failures=$(python3 - "$results/$name.xml" <<'PY'
import re, sys, xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except Exception:
    sys.exit(0)
# The harness's own line, alone on its line of the message.
start_refused = re.compile(r"^cannot start .+ \(Windows error 1359\)$")
for case in root.iter("testcase"):
    failures = case.findall("failure") + case.findall("error")
    if not failures:
        continue
    test = f"{case.get('classname')}.{case.get('name')}"
    first = failures[0].get("message") or failures[0].text or ""
    cause = next((" ".join(l.split())[:200] for l in first.splitlines() if start_refused.match(l.strip())), "")
    print(f"{test}\t{cause}")
PY
)

again=() all_again=1
while IFS=$'\t' read -r test cause; do
  [ -n "$test" ] || continue
  if [ -n "$cause" ] && [ "$status" != 124 ]; then
    again+=("$test")
    printf '%s\t%s\t%s\n' "$name" "$test" "$cause" >>"$results/retries.tsv"
    echo "   running $test again: its first failure is Wine refusing a start ($cause)" >>"$results/$name.log"
  else
    all_again=0
  fi
done <<<"$failures"

if [ ${#again[@]} -gt 0 ]; then
  filter_again=$(IFS=:; echo "${again[*]}")
  bounded_wine "$exe" --gtest_filter="$filter_again" --gtest_output="xml:$wresults\\$name-retry.xml" \
    >"$results/$name-retry.log" 2>&1
  retry_status=$?
  # GoogleTest exits with 1 for failed tests; another status (a crash) stands.
  [ "$all_again" = 1 ] && [ "$status" = 1 ] && status=$retry_status
fi
printf '%s\t%s\n' "$name" "$status" >>"$results/stages.tsv"
exit "$status"
