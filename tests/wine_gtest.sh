#!/usr/bin/env bash
# Runs one GoogleTest program under Wine (in the caller's display setting and
# wineserver) with a report in build/results.
#
# Wine now and then fails a process start under load with Windows error 1359
# (ERROR_INTERNAL_ERROR), which the tests' output shows as "Windows error
# 1359" (a start by the test itself, or by the launcher in its log). A test
# that failed with that code in its output is run once more, into
# <report>-retry.xml, and listed with the line that showed the code in
# retries.tsv; summarize.py takes its outcome from the second run and names
# it. Any other failure stays a failure: it is not run again.
#
# Appends "<report name>\t<exit status>" to stages.tsv: the program's status,
# or the second run's when every failed test was run again and the first
# status was GoogleTest's for failed tests. So a crash after the report was
# written (teardown, static destructors) is not lost.
# Exits with that status.
#   wine_gtest.sh <program> <report name> <results dir> <results dir as a Windows path> [gtest filter]
set -uo pipefail
exe=$1 name=$2 results=$3 wresults=$4 filter=${5:-*}
rm -f "$results/$name.xml" "$results/$name-retry.xml"
wine "$exe" --gtest_filter="$filter" --gtest_output="xml:$wresults\\$name.xml" >"$results/$name.log" 2>&1
status=$?

# "<test>\t<cause or empty>" of every failed test in the report.
failures=$(python3 - "$results/$name.xml" "$results/$name.log" <<'PY'
import re, sys, xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except Exception:
    sys.exit(0)
log = open(sys.argv[2], errors="replace").read().splitlines()
code = re.compile(r"\berror 1359\b", re.IGNORECASE)
for case in root.iter("testcase"):
    failures = case.findall("failure") + case.findall("error")
    if not failures:
        continue
    test = f"{case.get('classname')}.{case.get('name')}"
    # The test's own output: from its RUN line to its FAILED line.
    own, inside = [], False
    for line in log:
        if line.startswith("[ RUN      ] " + test) and line.strip().endswith(test):
            inside = True
        if inside:
            own.append(line)
            if line.startswith("[  FAILED  ] " + test):
                break
    for f in failures:
        own += (f.get("message") or "").splitlines() + (f.text or "").splitlines()
    cause = next((" ".join(l.split())[:200] for l in own if code.search(l)), "")
    print(f"{test}\t{cause}")
PY
)

again=() all_again=1
while IFS=$'\t' read -r test cause; do
  [ -n "$test" ] || continue
  if [ -n "$cause" ]; then
    again+=("$test")
    printf '%s\t%s\t%s\n' "$name" "$test" "$cause" >>"$results/retries.tsv"
  else
    all_again=0
  fi
done <<<"$failures"

if [ ${#again[@]} -gt 0 ]; then
  echo "   running again (Windows error 1359 in their output): ${again[*]}" >>"$results/$name.log"
  filter_again=$(IFS=:; echo "${again[*]}")
  wine "$exe" --gtest_filter="$filter_again" --gtest_output="xml:$wresults\\$name-retry.xml" \
    >"$results/$name-retry.log" 2>&1
  retry_status=$?
  # GoogleTest exits with 1 for failed tests; another status (a crash) stands.
  [ "$all_again" = 1 ] && [ "$status" = 1 ] && status=$retry_status
fi
printf '%s\t%s\n' "$name" "$status" >>"$results/stages.tsv"
exit "$status"
