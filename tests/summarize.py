#!/usr/bin/env python3
"""Adds up the reports of one test run and prints the closing line
"N passed, N failed, N skipped", after naming every failure, every skip with
its reason and every test that was run a second time with its cause.

    python3 tests/summarize.py <results folder>

What it reads: the list of stages, tests/stages.txt, whose every stage must
leave a passing report; and in the results folder:
- the JUnit XML reports (those of the listed stages, and any other *.xml but
  *-retry.xml);
- stages.tsv: "<report name>\\t<exit status>" of each stage that ran (written
  by tests/run_all.sh and tests/wine_gtest.sh);
- retries.tsv: "<report name>\\t<test>\\t<cause>" of each test that
  tests/wine_gtest.sh ran again, whose outcome is then taken from
  <report name>-retry.xml;
- overtime.tsv: "<name>\\t<seconds>\\t<bound|deadline>" of each stage or step
  that was stopped at its time bound or at the run's deadline, or not started
  for want of time (tests/bounds.sh);
- started: written when the run began; a report older than it is an earlier
  run's.

A failure is: a failed test; the report of a listed stage, or of any stage
in stages.tsv, that is missing, unreadable, older than the run or holding no
test (a filter that matches nothing, a renamed suite, a crash before the
report); a stage that exited non-zero although its report shows no failed
test (a leak found at exit, a crash in teardown); a stage or step stopped at
its time bound or the deadline (and the failures its report holds so far
count too); a disabled test that is not disabled on purpose
(DISABLED_ON_PURPOSE: a renamed DISABLED_ test would otherwise vanish from
the count); and, on CI (CI=true), a skipped test that CI must run
(MUST_RUN_IN_CI), whoever runs it. Exits 1 when anything failed."""
import os
import pathlib
import sys
import xml.etree.ElementTree as ET

STAGE_LIST = pathlib.Path(__file__).resolve().parent / "stages.txt"


def stage_list(path=STAGE_LIST):
    """[(name, bound in seconds, how, [what...])] of the list of stages, in
    its order."""
    stages = []
    for line in path.read_text().splitlines():
        fields = line.split(" #")[0].split()
        if fields and not fields[0].startswith("#"):
            stages.append((fields[0], int(fields[1]), fields[2], fields[3:]))
    return stages


EXPECTED = [name for name, *_ in stage_list()]
# Tests that a CI run (CI=true; .ci/run sets it and runs as root) has all it
# needs for: a skip there is a failure.
MUST_RUN_IN_CI = {"FullDisk.LauncherGoesOnWhenNothingCanBeWritten"}
# The only disabled tests: they run on demand, never in the run. Any other
# disabled test is a failure.
DISABLED_ON_PURPOSE = {
    # the folder claim's holder, run by its own test as a child process
    "FolderClaimHolder.DISABLED_HoldsItsFolderUntilToldToLetGo",
    # benchmarks (bench/window.sh, bench/pane_lag.sh, bench/answers.sh)
    "WindowBench.DISABLED_OutputStreamWindowAgainstBatch",
    "WindowBench.DISABLED_PaneLagAfterFlood",
    "AnswerBench.DISABLED_WindowAgainstIdleWindowDuringAFlood",
}


def outcomes(report):
    """{full test name: ("passed" | "failed" | "skipped" | "disabled", reason)}
    of the tests in a report (GoogleTest reports a disabled test with the
    status "notrun")."""
    found = {}
    for case in ET.parse(report).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        if case.get("status") == "notrun":
            found[name] = ("disabled", "")
            continue
        skipped = case.find("skipped")
        if case.find("failure") is not None or case.find("error") is not None:
            found[name] = ("failed", "")
        elif skipped is not None or case.get("result") == "skipped":
            reason = (skipped.get("message") or skipped.text or "") if skipped is not None else ""
            found[name] = ("skipped", " ".join(reason.split()) or "no reason given")
        else:
            found[name] = ("passed", "")
    return found


def table(path):
    if not path.exists():
        return []
    return [line.rstrip("\n").split("\t") for line in path.read_text(errors="replace").splitlines() if line.strip()]


def main(results, expected=EXPECTED):
    stages = {}
    for row in table(results / "stages.tsv"):
        if len(row) >= 2:
            stages[row[0]] = row[1]
    retried = {}
    for row in table(results / "retries.tsv"):
        if len(row) >= 3:
            retried.setdefault(row[0], {})[row[1]] = row[2]
    overtime = {row[0]: (row[1], row[2] if len(row) >= 3 else "bound")
                for row in table(results / "overtime.tsv") if len(row) >= 2}
    on_ci = os.environ.get("CI") == "true"
    started = results / "started"
    run_began = started.stat().st_mtime if started.exists() else None

    # The listed stages first, then any other that left a status, a stop or
    # a report.
    names = list(dict.fromkeys(list(expected) + list(stages) + list(overtime) +
                               sorted(p.stem for p in results.glob("*.xml") if not p.stem.endswith("-retry"))))
    passed, failed, skipped = 0, 0, 0
    ran = set()
    for name in names:
        path = results / f"{name}.xml"
        stopped = name in overtime
        if stopped:
            seconds, why = overtime[name]
            if why == "deadline":
                print(f"FAILED {name}: stopped at the run's deadline after {seconds} s"
                      if seconds != "0" else f"FAILED {name}: not run, no time was left before the run's deadline")
            else:
                print(f"FAILED {name}: the stage ran past its time bound of {seconds} s and was stopped")
            failed += 1
            # What its report holds so far counts too.
            if not path.exists() or (run_began is not None and path.stat().st_mtime < run_began):
                continue
        if not path.exists():
            print(f"FAILED {name}: no report {path.name} (the stage did not finish, or did not run)")
            failed += 1
            continue
        try:
            found = outcomes(path)
            # A run again that left no report (stopped, crashed) failed.
            retry = results / f"{name}-retry.xml"
            again = outcomes(retry) if name in retried and retry.exists() else {}
        except (ET.ParseError, OSError) as e:
            if not stopped:
                print(f"FAILED {name}: unreadable report ({e})")
                failed += 1
            continue
        if run_began is not None and path.stat().st_mtime < run_began:
            print(f"FAILED {name}: the report {path.name} is older than this run (an earlier run's)")
            failed += 1
            continue
        if not stopped and not [t for t, (outcome, _) in found.items() if outcome != "disabled"]:
            print(f"FAILED {name}: the report holds no test")
            failed += 1
            continue
        failed_here = 0
        for test, (outcome, reason) in found.items():
            if outcome != "disabled":
                ran.add(test)
            cause = retried.get(name, {}).get(test)
            if cause is not None:
                outcome = again.get(test, ("failed", ""))[0]
                print(f"RETRIED {name}: {test} (first run: {cause}); second run {outcome}")
            if outcome == "passed":
                passed += 1
            elif outcome == "disabled" and test in DISABLED_ON_PURPOSE:
                print(f"DISABLED {name}: {test} (on purpose: it runs on demand)")
            elif outcome == "disabled":
                failed_here += 1
                print(f"FAILED {name}: {test} is disabled; only {', '.join(sorted(DISABLED_ON_PURPOSE))} may be")
            elif outcome == "skipped" and not (on_ci and test in MUST_RUN_IN_CI):
                skipped += 1
                print(f"SKIPPED {name}: {test}: {reason}")
            elif outcome == "skipped":
                failed_here += 1
                print(f"FAILED {name}: {test} was skipped, but CI must run it: {reason}")
            else:
                failed_here += 1
                print(f"FAILED {name}: {test}")
        failed += failed_here
        status = stages.get(name)
        if stopped:
            pass
        elif status is None:
            print(f"FAILED {name}: the stage's exit status was not recorded")
            failed += 1
        elif status != "0" and not failed_here:
            print(f"FAILED {name}: the stage exited with status {status} although its report shows no failed "
                  f"test (see {name}.log)")
            failed += 1
    if on_ci:
        for test in sorted(MUST_RUN_IN_CI - ran):
            print(f"FAILED: {test} did not run, but CI must run it")
            failed += 1
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
