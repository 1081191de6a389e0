#!/usr/bin/env python3
"""Checks that Lornvale.exe and Lornvale.dbg are reproducible: the sources as
they are (tracked and new files, not the ignored ones) are copied into
another folder and the launcher is built there a second time, with another
clock (faketime, two days and some hours ahead); the
SHA-256 of both builds' files are printed and must be the same.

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
from check_report import report

top = pathlib.Path(__file__).resolve().parent.parent
FILES = ["Lornvale.exe", "Lornvale.dbg"]
CLOCK_AHEAD = "+2d 5h"   # faketime's offset for the second build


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
    env = dict(os.environ, CCACHE_DISABLE="1", SOURCE_DATE_EPOCH=commit_time())
    clock = ["faketime", "-f", CLOCK_AHEAD] if shutil.which("faketime") else []
    if not clock:
        print("faketime is missing (Debian faketime): the second build runs on the real clock, later")
    second = elsewhere / "build" / "mingw"
    log = first.parent / "reproducible" / "build.log"
    with open(log, "w") as out:
        steps = [["cmake", "--preset", "mingw"] + ["-D%s=" % name for name in LAUNCHERS],
                 ["cmake", "--build", "--preset", "mingw", "-j2", "--target", "Lornvale"]]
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
