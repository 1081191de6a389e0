#!/usr/bin/env python3
"""Checks that Lornvale.exe and Lornvale.dbg are reproducible: the sources as
they are (tracked and new files, not the ignored ones) are copied into
another folder and the launcher is built there a second time, with another
clock (faketime, two days ahead: the offset is checked once, and the check
fails without faketime) and another degree of parallelism; the SHA-256 of
both builds' files are printed and must be the same, and so are the
versions of the toolchain they were built with, for a checker to use the
same.

    python3 tests/reproducible_check.py <mingw build dir> --junit <report.xml>

The second build gets the time stamp by the first one's rule (the commit's
time, cmake/with_commit_time.sh, which the copy cannot read from git
itself), and without ccache, as a release is built: the first build must
be without it too (tests/run_all.sh builds so). ccache with CCACHE_BASEDIR
hands the compiler relative paths, and may return objects compiled in
another folder, which the debug information shows. Only the Lornvale
target is built there, with its Lornvale.dbg.
"""
import argparse
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import time
from check_report import report

top = pathlib.Path(__file__).resolve().parent.parent
FILES = ["Lornvale.exe", "Lornvale.dbg"]
# faketime's offset for the second build: two days. faketime reads "+2d 5h"
# as two hours, so the offset is checked once.
CLOCK_AHEAD = "+2d"
CLOCK_AHEAD_SECONDS = 2 * 86400
# The Debian packages of the toolchain (scripts/deps.sh), whose versions are
# printed, and its programs.
TOOLCHAIN_PACKAGES = ["g++-mingw-w64-x86-64-posix", "gcc-mingw-w64-x86-64-posix-runtime",
                      "binutils-mingw-w64-x86-64", "mingw-w64-common", "mingw-w64-x86-64-dev", "cmake", "make"]
TOOLCHAIN_PROGRAMS = ["x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-ld"]


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def commit_time():
    out = subprocess.run(["sh", str(top / "cmake/with_commit_time.sh"), str(top), "sh", "-c",
                          'printf %s "$SOURCE_DATE_EPOCH"'], capture_output=True, text=True)
    return out.stdout.strip() or "0"


LAUNCHERS = ["CMAKE_C_COMPILER_LAUNCHER", "CMAKE_CXX_COMPILER_LAUNCHER"]


def launchers(build):
    """The compiler launchers (ccache) that build was configured with."""
    cache = build / "CMakeCache.txt"
    found = []
    for line in cache.read_text(errors="replace").splitlines() if cache.exists() else []:
        name, _, value = line.partition("=")
        if name.split(":")[0] in LAUNCHERS and value:
            found.append(value)
    return found


def clock_problem():
    """Why faketime would not set the second build's clock two days ahead, or
    None."""
    if not shutil.which("faketime"):
        return "faketime is missing (Debian faketime, scripts/deps.sh): the second build would run on the real clock"
    before = time.time()
    out = subprocess.run(["faketime", "-f", CLOCK_AHEAD, "date", "+%s"], capture_output=True, text=True)
    after = time.time()
    try:
        ahead = int(out.stdout.strip()) - before
    except ValueError:
        return "faketime -f %s date +%%s printed %r (%s)" % (CLOCK_AHEAD, out.stdout, out.stderr.strip())
    if not CLOCK_AHEAD_SECONDS - 60 <= ahead <= CLOCK_AHEAD_SECONDS + (after - before) + 60:
        return "faketime -f %s put the clock %.0f s ahead, want %d" % (CLOCK_AHEAD, ahead, CLOCK_AHEAD_SECONDS)
    return None


def toolchain():
    """Lines naming the versions of the toolchain."""
    lines = []
    for package in TOOLCHAIN_PACKAGES:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
        lines.append("toolchain: %s %s" % (package, out.stdout.strip() if out.returncode == 0 else "(not installed)"))
    for program in TOOLCHAIN_PROGRAMS:
        try:
            out = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
        except OSError as e:
            out = "(%s)" % e
        lines.append("toolchain: %s: %s" % (program, (out.splitlines() or [""])[0]))
    return lines


def build_jobs():
    """The degree of parallelism of the first build (tests/run_all.sh says
    it) and another one for the second."""
    first = int(os.environ.get("LV_BUILD_JOBS") or len(os.sched_getaffinity(0)))
    return first, (first // 2 if first > 3 else first + 1)


def copy_sources(to):
    listed = subprocess.run(["git", "-C", str(top), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, listed):
        source = top / os.fsdecode(name)
        if source.is_file():
            target = to / os.fsdecode(name)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)


def differences(a, b):
    """A short account of where two files differ: the count of bytes and
    the first few differing ranges."""
    x, y = a.read_bytes(), b.read_bytes()
    ranges, start = [], None
    for i in range(max(len(x), len(y))):
        same = i < len(x) and i < len(y) and x[i] == y[i]
        if not same and start is None:
            start = i
        elif same and start is not None:
            ranges.append((start, i))
            start = None
    if start is not None:
        ranges.append((start, max(len(x), len(y))))
    count = sum(e - s for s, e in ranges)
    shown = ", ".join("%#x-%#x" % r for r in ranges[:8])
    return "%d and %d bytes long, %d bytes differ in %d ranges (%s%s)" % (
        len(x), len(y), count, len(ranges), shown, ", ..." if len(ranges) > 8 else "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--junit", required=True)
    args = ap.parse_args()
    first = pathlib.Path(args.build).resolve()
    # A folder of another name and depth than the first build's.
    elsewhere = first.parent / "reproducible" / "another-folder" / "lornvale-sources"
    shutil.rmtree(elsewhere.parent.parent, ignore_errors=True)
    copy_sources(elsewhere)

    if launchers(first):
        return report("Reproducible", [("first_build_without_ccache", "%s was built through %s: configure it with "
                      "-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= and build again"
                      % (first, " and ".join(launchers(first))))], args.junit)
    for line in toolchain():
        print(line)
    problem = clock_problem()
    if problem:
        return report("Reproducible", [("the_second_build_runs_two_days_ahead", problem)], args.junit)
    env = dict(os.environ, CCACHE_DISABLE="1", SOURCE_DATE_EPOCH=commit_time())
    clock = ["faketime", "-f", CLOCK_AHEAD]
    jobs = build_jobs()
    print("the first build ran with -j%d, the second runs with -j%d" % jobs)
    second = elsewhere / "build" / "mingw"
    log = first.parent / "reproducible" / "build.log"
    with open(log, "w") as out:
        steps = [["cmake", "--preset", "mingw"] + ["-D%s=" % name for name in LAUNCHERS],
                 ["cmake", "--build", "--preset", "mingw", "-j%d" % jobs[1], "--target", "Lornvale"]]
        built = all(subprocess.run(clock + step, cwd=elsewhere, env=env, stdout=out, stderr=subprocess.STDOUT)
                    .returncode == 0 for step in steps)

    cases = []
    for name in FILES:
        a, b = first / name, second / name
        if not built:
            problem = "the second build in %s failed (see %s)" % (elsewhere, log)
        elif not a.exists() or not b.exists():
            problem = "%s is missing" % (a if not a.exists() else b)
        else:
            ha, hb = sha256(a), sha256(b)
            print("%s  %s" % (ha, a))
            print("%s  %s" % (hb, b))
            problem = None if ha == hb else "%s differs between the two builds: %s" % (name, differences(a, b))
        cases.append((name.replace(".", "_") + "_is_the_same_from_another_folder_and_clock", problem))
    return report("Reproducible", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
