#!/usr/bin/env python3
"""Adds up the JUnit XML reports of one test run, lists what failed and
prints the closing line "N passed, N failed". A test that failed in a report
X.xml and passed in X-retry.xml (tests/wine_gtest.sh runs failed Wine tests
once more) counts as passed and is named. Exits 1 when anything failed or a
report is missing."""
import pathlib
import sys
import xml.etree.ElementTree as ET

results = pathlib.Path(sys.argv[1])
expected = ["unit.xml", "fuzz.xml", "static-check.xml", "e2e-nodisplay.xml", "e2e.xml", "setup-win.xml",
            "settings-win.xml", "window-win.xml", "core-win.xml"]


def cases(report):
    """(full name, passed) of every test that ran in a report."""
    for case in ET.parse(report).getroot().iter("testcase"):
        if case.get("status") == "notrun" or case.find("skipped") is not None:
            continue
        ok = case.find("failure") is None and case.find("error") is None
        yield f"{case.get('classname')}.{case.get('name')}", ok


passed = failed = 0
missing = [name for name in expected if not (results / name).exists()]
for report in sorted(results.glob("*.xml")):
    if report.stem.endswith("-retry"):
        continue
    retry = report.with_name(report.stem + "-retry.xml")
    passed_again = {name for name, ok in cases(retry) if ok} if retry.exists() else set()
    for name, ok in cases(report):
        if ok:
            passed += 1
        elif name in passed_again:
            passed += 1
            print(f"passed on its second run (failed once under Wine) {report.stem}: {name}")
        else:
            failed += 1
            print(f"FAILED {report.stem}: {name}")
for name in missing:
    print(f"FAILED: no report {name} (the test program did not finish)")
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
