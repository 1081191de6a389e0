#!/usr/bin/env python3
"""Tests the test run's own machinery on fabricated cases: tests/summarize.py
on results folders made here, tests/wine_gtest.sh with a fake `wine`
that writes a given report and output, ends with a given status, or hangs,
and tests/string_table_check.py on string tables made here.
Each case is a way the run could be fooled (a crash after the report, a
disabled test, a stale report, a retry for the wrong cause, a skip that CI
must not allow, a hung stage, a stage of the list that left no report, a
run that stalls until its deadline, a percent sign that shows wrong); it
checks the closing line's counts and the line that names the fault. The
cases of a whole run use the real list of stages, tests/stages.txt, which
is checked too.

    python3 tests/machinery_test.py --junit <report.xml>
"""
import argparse
import contextlib
import io
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
from check_report import report

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here))
import summarize  # noqa: E402

# The fake wine: "wine <scenario file> --gtest_filter=... --gtest_output=xml:<dir>\<name>.xml".
# The scenario holds, for the first run and for a run again ("retry"): the
# report to write (or none), the output to print, the status, a sleep.
FAKE_WINE = r'''#!/usr/bin/env python3
import json, pathlib, sys, time
scenario = json.loads(pathlib.Path(sys.argv[1]).read_text())
out = next(a for a in sys.argv if a.startswith("--gtest_output=xml:"))[len("--gtest_output=xml:"):]
out = pathlib.Path(out.replace("\\", "/"))
run = scenario["retry" if out.stem.endswith("-retry") else "first"]
print(run.get("output", ""), flush=True)
time.sleep(run.get("sleep", 0))
if run.get("report") is not None:
    out.write_text(run["report"])
sys.exit(run.get("status", 0))
'''


def xml(*cases):
    """A GoogleTest report of (suite.test, outcome, message) cases; outcome is
    "passed", "failed" (message: the failures, one string each), "skipped"
    or "disabled"."""
    rows = []
    for name, outcome, *messages in cases:
        suite, test = name.split(".")
        if outcome == "disabled":
            rows.append(f'<testcase name="{test}" status="notrun" result="suppressed" classname="{suite}"/>')
            continue
        body = "".join(f'<failure message="{m}" type=""/>' for m in messages) if outcome == "failed" else ""
        if outcome == "skipped":
            body = f'<skipped message="{messages[0]}"/>'
        result = "skipped" if outcome == "skipped" else "completed"
        rows.append(f'<testcase name="{test}" status="run" result="{result}" classname="{suite}">{body}</testcase>')
    return '<?xml version="1.0"?><testsuites>' + "".join(rows) + "</testsuites>"


def summary(results, expected, env):
    """(exit status, printed lines) of summarize.py over a results folder."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            status = summarize.main(results, expected)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    return status, out.getvalue().splitlines()


def expect(status, lines, closing, wanted_status, wanted_lines):
    problems = []
    if lines[-1:] != [closing]:
        problems.append("closing line %r, want %r" % (lines[-1:], closing))
    if status != wanted_status:
        problems.append("status %d, want %d" % (status, wanted_status))
    for want in wanted_lines:
        if not any(want in line for line in lines):
            problems.append("no line with %r" % want)
    return "; ".join(problems) + ("\n" + "\n".join(lines) if problems else "") or None


START_REFUSED = "harness.cpp:242&#x0A;Value of: ok&#x0A;cannot start C:\\x\\Lornvale.exe (Windows error 1359)"
ORDINARY = "window_test.cpp:88&#x0A;Expected equality of these values"
PASS = ("S.Fine", "passed")
CI = {"CI": "true"}
NOT_CI = {}

# summarize.py alone: (case, reports by name, stages.tsv rows, extra files,
# environment, closing line, status, lines that must appear).
SUMMARY_CASES = [
    ("a_clean_run_passes", {"r": xml(PASS)}, [("r", 0)], {}, NOT_CI,
     "1 passed, 0 failed, 0 skipped", 0, []),
    ("a_crash_after_the_report_fails_the_stage", {"r": xml(PASS)}, [("r", 3)], {}, NOT_CI,
     "1 passed, 1 failed, 0 skipped", 1, ["FAILED r: the stage exited with status 3"]),
    ("a_stage_without_its_status_fails", {"r": xml(PASS)}, [], {}, NOT_CI,
     "1 passed, 1 failed, 0 skipped", 1, ["FAILED r: the stage's exit status was not recorded"]),
    ("a_renamed_disabled_test_fails_by_name",
     {"r": xml(PASS, ("S.DISABLED_Renamed", "disabled"))}, [("r", 0)], {}, NOT_CI,
     "1 passed, 1 failed, 0 skipped", 1, ["FAILED r: S.DISABLED_Renamed is disabled"]),
    ("the_tests_disabled_on_purpose_are_listed",
     {"r": xml(PASS, ("WindowBench.DISABLED_PaneLagAfterFlood", "disabled"))}, [("r", 0)], {}, NOT_CI,
     "1 passed, 0 failed, 0 skipped", 0, ["DISABLED r: WindowBench.DISABLED_PaneLagAfterFlood (on purpose"]),
    ("a_report_of_disabled_tests_alone_holds_no_test",
     {"r": xml(("WindowBench.DISABLED_PaneLagAfterFlood", "disabled"))}, [("r", 0)], {}, NOT_CI,
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED r: the report holds no test"]),
    ("a_report_older_than_the_run_fails", {"r": xml(PASS)}, [("r", 0)], {"started": "later"}, NOT_CI,
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED r: the report r.xml is older than this run"]),
    ("a_missing_report_fails", {}, [("r", 0)], {}, NOT_CI,
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED r: no report r.xml"]),
    ("a_skip_ci_must_not_allow_fails_on_ci_whoever_runs_it",
     {"r": xml(("FullDisk.LauncherGoesOnWhenNothingCanBeWritten", "skipped", "not run as root"))},
     [("r", 0)], {}, CI, "0 passed, 1 failed, 0 skipped", 1,
     ["FAILED r: FullDisk.LauncherGoesOnWhenNothingCanBeWritten was skipped, but CI must run it"]),
    ("the_same_skip_off_ci_is_a_skip",
     {"r": xml(("FullDisk.LauncherGoesOnWhenNothingCanBeWritten", "skipped", "not run as root"))},
     [("r", 0)], {}, NOT_CI, "0 passed, 0 failed, 1 skipped", 0,
     ["SKIPPED r: FullDisk.LauncherGoesOnWhenNothingCanBeWritten: not run as root"]),
    ("a_test_ci_must_run_missing_on_ci_fails", {"r": xml(PASS)}, [("r", 0)], {}, CI,
     "1 passed, 1 failed, 0 skipped", 1, ["FullDisk.LauncherGoesOnWhenNothingCanBeWritten did not run"]),
    ("a_stage_past_its_bound_fails_with_its_name", {}, [("r", 124)], {"overtime.tsv": "r\t60\n"}, NOT_CI,
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED r: the stage ran past its time bound of 60 s"]),
    ("a_stage_stopped_at_its_bound_counts_the_failures_of_its_report",
     {"r": xml(PASS, ("S.Broken", "failed", ORDINARY))}, [("r", 124)], {"overtime.tsv": "r\t60\tbound\n"}, NOT_CI,
     "1 passed, 2 failed, 0 skipped", 1, ["FAILED r: the stage ran past its time bound", "FAILED r: S.Broken"]),
    ("a_stage_stopped_at_the_deadline_is_named", {}, [("r", 124)], {"overtime.tsv": "r\t75\tdeadline\n"},
     NOT_CI, "0 passed, 1 failed, 0 skipped", 1, ["FAILED r: stopped at the run's deadline after 75 s"]),
    ("an_unlisted_stage_with_a_status_and_no_report_fails_by_name", {"r": xml(PASS)}, [("r", 0), ("other", 0)],
     {}, NOT_CI, "1 passed, 1 failed, 0 skipped", 1, ["FAILED other: no report other.xml"]),
    ("an_unlisted_step_stopped_fails_by_name", {"r": xml(PASS)}, [("r", 0)],
     {"overtime.tsv": "wineboot\t0\tdeadline\n"}, NOT_CI, "1 passed, 1 failed, 0 skipped", 1,
     ["FAILED wineboot: not run, no time was left before the run's deadline"]),
]

# A test's output that shows the code in a launcher log line of a start that
# recovered, before an unrelated failure.
RECOVERED = ("[ RUN      ] S.Works\nlauncher.log: setup start failed (Windows error 1359); trying again\n"
             "[  FAILED  ] S.Works (20 ms)")

# wine_gtest.sh with the fake wine, then summarize.py: (case, first run,
# run again or None, environment, closing line, status, lines that must
# appear, whether a run again must happen).
WINE_CASES = [
    ("a_start_refused_with_1359_is_run_again",
     {"report": xml(("S.Starts", "failed", START_REFUSED)), "status": 1},
     {"report": xml(("S.Starts", "passed")), "status": 0}, {},
     "1 passed, 0 failed, 0 skipped", 0, ["RETRIED w: S.Starts (first run: cannot start"], True),
    ("a_failure_after_a_recovered_1359_in_the_output_is_not_run_again",
     {"report": xml(("S.Works", "failed", ORDINARY)), "status": 1, "output": RECOVERED},
     {"report": xml(("S.Works", "passed")), "status": 0}, {},
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED w: S.Works"], False),
    ("a_1359_start_after_another_failure_is_not_run_again",
     {"report": xml(("S.Works", "failed", ORDINARY, START_REFUSED)), "status": 1},
     {"report": xml(("S.Works", "passed")), "status": 0}, {},
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED w: S.Works"], False),
    ("a_crash_after_the_report_is_kept",
     {"report": xml(PASS), "status": 5}, None, {},
     "1 passed, 1 failed, 0 skipped", 1, ["FAILED w: the stage exited with status 5"], False),
    ("a_stale_report_is_not_taken_for_a_crashed_run",
     {"report": None, "status": 5, "stale": xml(PASS)}, None, {},
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED w: no report w.xml"], False),
    ("a_hung_program_is_stopped_at_the_bound",
     {"report": xml(PASS), "status": 0, "sleep": 30}, None, {"LV_STAGE_SECONDS": "1"},
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED w: the stage ran past its time bound of 1 s"], False),
    # "within": the seconds the whole stage may take. A run again that got
    # a bound of its own would take 4 + 6 s.
    ("a_run_again_shares_the_stage_s_bound",
     {"report": xml(("S.Starts", "failed", START_REFUSED)), "status": 1, "sleep": 4, "within": 8.5},
     {"report": xml(("S.Starts", "passed")), "status": 0, "sleep": 30}, {"LV_STAGE_SECONDS": "6"},
     "0 passed, 2 failed, 0 skipped", 1, ["FAILED w: the stage ran past its time bound of 6 s"], True),
    ("a_stage_is_stopped_at_the_run_s_deadline",
     {"report": xml(PASS), "status": 0, "sleep": 30, "within": 8},
     None, {"LV_STAGE_SECONDS": "600", "LV_RUN_DEADLINE": "+3"},
     "0 passed, 1 failed, 0 skipped", 1, ["FAILED w: stopped at the run's deadline after 3 s"], False),
]


# string_table_check.py on a resource folder of two texts, one formatted
# (LV_FORMATTED_TEXTS) and one shown as it is, in English and German:
# (case, English texts, German texts, the failure lines it must print, none
# when it must pass).
TABLE_IDS = """#define IDS_DONE 1
#define IDS_STOP 2
#define IDS_FIRST 1
#define IDS_LAST 2
#define LV_FORMATTED_TEXTS(X) \\
    X(IDS_DONE)
"""
ENGLISH = {"IDS_DONE": "Done in %ls (100%%).", "IDS_STOP": "Stop at 100%"}
TABLE_CASES = [
    ("a_percent_sign_as_each_text_shows_it_passes",
     ENGLISH, {"IDS_DONE": "Fertig in %ls (100 %%).", "IDS_STOP": "Bei 100 % anhalten"}, []),
    ("a_doubled_sign_in_a_text_shown_as_it_is_fails",
     ENGLISH, {"IDS_DONE": "Fertig in %ls (100 %%).", "IDS_STOP": "Bei 100 %% anhalten"},
     ["FAIL de: placeholders", "IDS_STOP is shown as it is, where %% shows as written"]),
    ("a_bare_sign_in_a_formatted_text_fails",
     ENGLISH, {"IDS_DONE": "Fertig in %ls (100 %).", "IDS_STOP": "Bei 100 % anhalten"},
     ["FAIL de: placeholders", "IDS_DONE is formatted and has a % that is no placeholder"]),
    ("a_placeholder_in_a_text_not_listed_as_formatted_fails",
     dict(ENGLISH, IDS_STOP="Stop at %ls"), {"IDS_DONE": "Fertig in %ls (100 %%).", "IDS_STOP": "Bei %ls anhalten"},
     ["English has placeholders in texts shown as they are: IDS_STOP"]),
]


def table_file(language, texts):
    rows = "".join('    %s, "%s"\n' % item for item in texts.items())
    return "#pragma code_page(65001)\nLANGUAGE %s\n\nSTRINGTABLE\nBEGIN\n%sEND\n" % (language, rows)


def table_check(folder, english, german):
    """(exit status, printed lines) of string_table_check.py on these tables."""
    res = folder / "res"
    (res / "lang").mkdir(parents=True)
    (res / "text_ids.h").write_text(TABLE_IDS)
    (res / "strings.rc").write_text('#include "lang/en.rc"\n#include "lang/de.rc"\n')
    (res / "lang" / "en.rc").write_text(table_file("0x09, 0x01", english))
    (res / "lang" / "de.rc").write_text(table_file("0x07, 0x01", german), encoding="utf-8")
    run = subprocess.run([sys.executable, str(here / "string_table_check.py"), str(folder), "--res", str(res),
                          "--junit", str(folder / "report.xml")], capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout.splitlines()


# Whole runs over the real list of stages: (case, {stage: how it ended}, the
# count of stages that fail, lines that must appear). A stage not named
# passed; "crashed": a status but no report; "stopped": stopped at its bound
# with no report; "raised": a check that ended with status 1 and no report.
LISTED = summarize.EXPECTED
RUN_CASES = [
    ("every_listed_stage_passing_passes", {}, 0, []),
    ("listed_stages_that_left_no_report_fail_by_name",
     {"e2e-locale-ja_JP": "crashed", "core-win-german-formats": "stopped", "string_table_check": "raised"}, 3,
     ["FAILED e2e-locale-ja_JP: no report", "FAILED core-win-german-formats: the stage ran past its time bound",
      "FAILED string_table_check: no report"]),
    ("a_listed_stage_that_never_ran_fails_by_name", {"e2e-locale-de_DE": "absent"}, 1,
     ["FAILED e2e-locale-de_DE: no report"]),
]


def fill_run(results, ends):
    rows, overtime = [], ""
    for name in LISTED:
        end = ends.get(name, "passed")
        if end == "passed":
            (results / f"{name}.xml").write_text(xml(("%s.Fine" % name.replace("-", "_"), "passed")))
            rows.append((name, 0))
        elif end == "crashed":
            rows.append((name, 3))
        elif end == "raised":
            rows.append((name, 1))
        elif end == "stopped":
            rows.append((name, 124))
            overtime += f"{name}\t600\tbound\n"
    fill(results, {}, rows, {"overtime.tsv": overtime})


def list_problems():
    """What is wrong with the list of stages itself."""
    problems = []
    stages = summarize.stage_list()
    names = [name for name, *_ in stages]
    problems += ["%s is listed twice" % n for n in sorted({n for n in names if names.count(n) > 1})]
    for name, bound, how, what in stages:
        if how not in ("gtest", "junit", "results", "wine", "xvfb", "check"):
            problems.append("%s: unknown kind %s" % (name, how))
        if how in ("wine", "xvfb") and len(what) < 2:
            problems.append("%s: a Wine stage names its program and filter" % name)
        if how == "check" and not (here / f"{name}.py").exists():
            problems.append("%s: no tests/%s.py" % (name, name))
        if bound <= 0:
            problems.append("%s: no time bound" % name)
    problems += ["tests/%s is not in tests/stages.txt" % p.name for p in sorted(here.glob("*_check.py"))
                 if p.stem not in names]
    return "; ".join(problems) or None


# A stalled Wine: every command waits far past any bound.
STALLED = "#!/bin/sh\nsleep 600\n"


def stalled_run(tmp, base_env):
    """A run in which Wine stalls twice: making the prefix (wineboot) stalls
    until the run's deadline, 4 s after its start, and the end-to-end stage
    that comes after it finds no time left. The run still ends soon, and its
    closing line names both."""
    stalled = tmp / "stalled-bin"
    stalled.mkdir()
    for command in ("wine", "wineboot", "wineserver"):
        (stalled / command).write_text(STALLED)
        (stalled / command).chmod(0o755)
    results = tmp / "stalled-run" / "results"
    build = tmp / "stalled-run" / "build"
    results.mkdir(parents=True)
    build.mkdir()
    (results / "started").write_text("")
    env = dict(base_env, PATH=f"{stalled}:{os.environ['PATH']}", LV_BUILD=str(build), LV_RESULTS=str(results),
               LV_RUN_DEADLINE=str(int(time.time()) + 4))
    began = time.monotonic()
    script = ('source "$1/wine_env.sh"; LV_STAGE_SECONDS=2400 bash "$1/wine_gtest.sh" e2e_tests.exe e2e '
              '"$LV_RESULTS" "$LV_RESULTS" "-NoDisplay*"')
    try:
        subprocess.run(["bash", "-c", script, "run", str(here)], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
    except subprocess.TimeoutExpired:
        return "the stalled run was still going after 120 s"
    took = time.monotonic() - began
    status, printed = summary(results, LISTED, env)
    steps = {row[0] for row in summarize.table(results / "overtime.tsv")} - set(LISTED)
    problem = expect(status, printed, "0 passed, %d failed, 0 skipped" % (len(LISTED) + len(steps)), 1,
                     ["FAILED wineboot: stopped at the run's deadline after",
                      "FAILED e2e: not run, no time was left before the run's deadline"])
    if took > 30:
        problem = (problem or "") + "; the stalled run took %.0f s, past its deadline of 4 s" % took
    return problem


def fill(results, reports, stages, extra):
    for name, text in reports.items():
        (results / f"{name}.xml").write_text(text)
    (results / "stages.tsv").write_text("".join(f"{n}\t{s}\n" for n, s in stages))
    for name, text in extra.items():
        if name == "started":
            # The run began after the reports were written.
            (results / name).write_text("")
            later = time.time() + 60
            os.utime(results / name, (later, later))
        else:
            (results / name).write_text(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--junit", required=True)
    args = ap.parse_args()
    cases = []
    # Not the real run's: its deadline, its results folder, its CI.
    base_env = {k: v for k, v in os.environ.items() if k not in ("CI", "LV_RUN_DEADLINE", "LV_RESULTS")}
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        for name, reports, stages, extra, env, closing, status, lines in SUMMARY_CASES:
            results = tmp / "summary" / name
            results.mkdir(parents=True)
            fill(results, reports, stages, extra)
            got, printed = summary(results, ["r"], dict(base_env, **env))
            cases.append(("summarize_" + name, expect(got, printed, closing, status, lines)))

        fake = tmp / "bin"
        fake.mkdir()
        (fake / "wine").write_text(FAKE_WINE)
        (fake / "wine").chmod(0o755)
        for name, first, again, env, closing, status, lines, must_retry in WINE_CASES:
            results = tmp / "wine" / name
            results.mkdir(parents=True)
            scenario = results / "scenario.json"
            scenario.write_text(json.dumps({"first": first, "retry": again or {"report": None, "status": 9}}))
            if first.get("stale"):
                (results / "w.xml").write_text(first["stale"])
            run_env = dict(base_env, PATH=f"{fake}:{os.environ['PATH']}", **env)
            if run_env.get("LV_RUN_DEADLINE", "").startswith("+"):
                run_env["LV_RUN_DEADLINE"] = str(int(time.time()) + int(run_env["LV_RUN_DEADLINE"]))
            began = time.monotonic()
            subprocess.run(["bash", str(here / "wine_gtest.sh"), str(scenario), "w", str(results), str(results)],
                           env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            took = time.monotonic() - began
            got, printed = summary(results, ["w"], run_env)
            problem = expect(got, printed, closing, status, lines)
            if took > first.get("within", 120):
                problem = (problem or "") + "; the stage took %.1f s, want at most %s" % (took, first["within"])
            retried = (results / "w-retry.log").exists()
            if retried != must_retry:
                problem = (problem or "") + "; run again: %s, want %s" % (retried, must_retry)
            cases.append(("wine_gtest_" + name, problem))

        for name, english, german, lines in TABLE_CASES:
            status, printed = table_check(tmp / "tables" / name, english, german)
            problems = ["status %d, want %d" % (status, 1 if lines else 0)] if status != (1 if lines else 0) else []
            problems += ["no line with %r" % want for want in lines if not any(want in line for line in printed)]
            cases.append(("string_table_check_" + name,
                          "; ".join(problems) + "\n" + "\n".join(printed) if problems else None))
        for name, ends, failing, lines in RUN_CASES:
            results = tmp / "run" / name
            results.mkdir(parents=True)
            fill_run(results, ends)
            got, printed = summary(results, LISTED, base_env)
            closing = "%d passed, %d failed, 0 skipped" % (len(LISTED) - failing, failing)
            cases.append(("run_" + name, expect(got, printed, closing, 1 if failing else 0, lines)))
        cases.append(("the_list_of_stages_names_every_check_and_how_each_runs", list_problems()))
        cases.append(("a_run_where_wine_stalls_ends_by_its_deadline_with_its_closing_line",
                      stalled_run(tmp, base_env)))
    return report("Machinery", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
