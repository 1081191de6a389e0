#!/usr/bin/env python3
"""Checks scripts/symbolize.sh on a real crash of the launcher: the crash
line and the minidump that the end-to-end test LauncherCrash left in
<build>/crash-sample (a fault in the launcher function format_crash_line).
Both must lead to that function and its source file, and to the same place
(the line and the dump of one crash). Both must be this run's: newer than
the file LV_RUN_STARTED names (tests/run_all.sh; else than Lornvale.dbg),
so that an earlier run's sample never stands in for a crash test that did
not leave one.

    python3 tests/symbolize_check.py <mingw build dir> --junit <report.xml>
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
from check_report import report

top = pathlib.Path(__file__).resolve().parent.parent
FUNCTION = "format_crash_line("
SOURCE = "src/crash/crash_text.cpp:"


def symbolize(build, what):
    run = subprocess.run(["bash", str(top / "scripts/symbolize.sh"), "--dbg", str(build / "Lornvale.dbg"), what],
                         capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--junit", required=True)
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    sample = build / "crash-sample"
    cases = []

    run_started = os.environ.get("LV_RUN_STARTED")
    since, since_what = ((pathlib.Path(run_started), "this test run") if run_started
                         else (build / "Lornvale.dbg", "the build"))

    def fresh(path):
        if not path.exists():
            return "%s is missing: run the end-to-end test LauncherCrash first" % path
        if path.stat().st_mtime < since.stat().st_mtime:
            return "%s is older than %s: run the end-to-end test LauncherCrash again" % (path, since_what)
        return None

    places = {}

    def check(name, path, wants):
        problem = fresh(path)
        if not problem:
            what = path.read_text().splitlines()[0] if path.suffix == ".txt" else str(path)
            status, out = symbolize(build, what)
            missing = [w for w in wants if w not in out]
            if status != 0 or missing:
                problem = "status %d, missing %r in:\n%s" % (status, missing, out)
            place = re.search(r"Lornvale\.exe\+0x[0-9a-fA-F]+", what + "\n" + out)
            places[name] = place.group(0).lower() if place else None
        cases.append((name, problem))

    check("log_line_names_the_function_and_line", sample / "line.txt", [FUNCTION, SOURCE])
    check("dump_names_the_exception_and_function", sample / "launcher-crash.dmp",
          ["exception 0xc0000005 in thread", "at Lornvale.exe+0x", FUNCTION, SOURCE, "stack of thread"])
    if len(places) == 2:
        line, dump = places.values()
        cases.append(("log_line_and_dump_are_of_one_crash",
                      None if line and line == dump else "the line names %s, the dump %s" % (line, dump)))
    status, out = symbolize(build, "the launcher crashed: exception 0xc0000005 at 0x8; writing minidump logs\\x.dmp")
    cases.append(("address_outside_the_launcher_is_said",
                  None if status == 0 and "lies outside Lornvale.exe" in out else "status %d: %s" % (status, out)))

    return report("SymbolizeCheck", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
