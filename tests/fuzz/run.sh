#!/usr/bin/env bash
# Builds and runs every fuzz target: first its regression cases (each input
# that once found a fault, tests/fuzz/regressions/<target>/), then fuzzing
# from its seed corpus (tests/fuzz/corpus/<target>/) for a bounded time.
# A new finding is copied into the regression folder, to be fixed and kept.
# Writes <results>/fuzz.xml (one JUnit test case a target) and prints the
# executions of each target.
#
#   bash tests/fuzz/run.sh [results folder]      (default build/results)
#   LV_FUZZ_SECONDS=n   seconds of fuzzing per target (default 15)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
results=${1:-$top/build/results}
seconds=${LV_FUZZ_SECONDS:-15}
mkdir -p "$results"
fuzz="$top/build/fuzz"
outcomes="$results/fuzz-outcomes.tsv"
: >"$outcomes"

if ! bash "$top/tests/fuzz/build.sh" >"$results/fuzz-build.log" 2>&1; then
  tail -n 20 "$results/fuzz-build.log"
  printf 'build\tfailed\t0\t%s\n' "$results/fuzz-build.log" >>"$outcomes"
fi

# Lines are cut at 8191 bytes: the output targets need inputs longer than that.
max_len() {
  case "$1" in
    line_cutter|line_protocol) echo 20000 ;;
    stop_scan) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

total=0
for src in "$top"/tests/fuzz/*_fuzz.cpp; do
  t=$(basename "$src" _fuzz.cpp)
  [ -x "$fuzz/$t" ] || continue
  log="$results/fuzz-$t.log"
  regressions="$top/tests/fuzz/regressions/$t"
  work="$fuzz/work/$t"
  artifacts="$fuzz/artifacts/$t"
  rm -rf "$artifacts"; mkdir -p "$work" "$artifacts" "$top/tests/fuzz/corpus/$t"
  : >"$log"
  status=passed
  cases=$(find "$regressions" -type f 2>/dev/null | sort)
  if [ -n "$cases" ]; then
    # shellcheck disable=SC2086
    "$fuzz/$t" -artifact_prefix="$artifacts/" $cases >>"$log" 2>&1 || status="failed"
  fi
  if [ "$status" = passed ]; then
    "$fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$top/tests/fuzz/corpus/$t" >>"$log" 2>&1 \
      || status="failed"
    for finding in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
      [ -f "$finding" ] || continue
      mkdir -p "$regressions"
      cp "$finding" "$regressions/"
      echo "finding kept as tests/fuzz/regressions/$t/$(basename "$finding")" >>"$log"
    done
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  execs=${execs:-0}
  total=$((total + execs))
  printf '%s\t%s\t%s\t%s\n' "$t" "$status" "$execs" "$log" >>"$outcomes"
  printf '%-16s %-7s %12s executions\n' "$t" "$status" "$execs"
done
printf '%-16s %-7s %12s executions\n' total "" "$total"

python3 - "$outcomes" "$results/fuzz.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
suite = ET.Element("testsuite", name="fuzz", tests=str(len(rows)),
                   failures=str(sum(r[1] != "passed" for r in rows)))
for target, status, execs, log in rows:
    case = ET.SubElement(suite, "testcase", classname="fuzz", name=target)
    ET.SubElement(case, "system-out").text = f"{execs} executions"
    if status != "passed":
        text = open(log, errors="replace").read()
        keep = [l for l in text.splitlines()
                if any(k in l for k in ("property failed", "ERROR", "SUMMARY", "runtime error", "finding kept", "error:"))]
        ET.SubElement(case, "failure", message=f"{target}: see {log}").text = "\n".join(keep[-20:]) or text[-3000:]
ET.ElementTree(ET.Element("testsuites")).getroot().append(suite)
root = ET.Element("testsuites"); root.append(suite)
ET.ElementTree(root).write(sys.argv[2], encoding="utf-8", xml_declaration=True)
PY
! grep -q -v $'\tpassed\t' "$outcomes"
