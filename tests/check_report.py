"""The report of a check script (tests/*_check.py): its cases as a JUnit
file, for tests/summarize.py, and as lines on standard output."""
import pathlib
from xml.sax.saxutils import quoteattr


def report(suite, cases, junit):
    """cases: (name, failure message or None). Returns the exit status."""
    failures = [c for c in cases if c[1]]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<testsuites><testsuite name="%s" tests="%d" failures="%d">' % (suite, len(cases), len(failures))]
    for name, problem in cases:
        lines.append('<testcase classname="%s" name=%s>' % (suite, quoteattr(name)))
        if problem:
            lines.append("<failure message=%s/>" % quoteattr(problem))
        lines.append("</testcase>")
    lines.append("</testsuite></testsuites>")
    pathlib.Path(junit).write_text("\n".join(lines) + "\n", encoding="utf-8")
    for name, problem in cases:
        print("%s %s%s" % ("FAIL" if problem else "ok  ", name, ": " + problem if problem else ""))
    print("%d passed, %d failed" % (len(cases) - len(failures), len(failures)))
    return 1 if failures else 0
