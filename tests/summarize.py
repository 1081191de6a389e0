#!/usr/bin/env python3
"""Adds up the JUnit XML reports of one test run, lists what failed and
prints the closing line "N passed, N failed". Exits 1 when anything failed
or a report is missing."""
import pathlib
import sys
import xml.etree.ElementTree as ET

results = pathlib.Path(sys.argv[1])
expected = ["unit.xml", "e2e-nodisplay.xml", "e2e.xml", "setup-win.xml"]
passed = failed = 0
missing = [name for name in expected if not (results / name).exists()]
for report in sorted(results.glob("*.xml")):
    for case in ET.parse(report).getroot().iter("testcase"):
        if case.get("status") == "notrun" or case.find("skipped") is not None:
            continue
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
            print(f"FAILED {report.stem}: {case.get('classname')}.{case.get('name')}")
        else:
            passed += 1
for name in missing:
    print(f"FAILED: no report {name} (the test program did not finish)")
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
