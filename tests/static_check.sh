#!/usr/bin/env bash
# Static checks of src/: every source compiles without a warning under
# Debian clang for x86_64-w64-mingw32 against mingw-w64's headers (a second
# compiler beside the build's gcc), and clang-tidy (checks in .clang-tidy)
# reports nothing. Both use the Windows build's defines and include folders.
# Writes <results>/static-check.xml (one JUnit test case a check).
#
#   bash tests/static_check.sh [results folder]      (default build/results)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
results=${1:-$top/build/results}
mkdir -p "$results"

# The Vulkan headers through the symlinked folder the mingw build makes (the
# mingw configure step creates it; the same links are made here otherwise).
vk="$top/build/mingw/vk-include"
if [ ! -d "$vk/vulkan" ]; then
  vk="$top/build/static/vk-include"
  mkdir -p "$vk"
  for d in vulkan vk_video; do
    [ -e /usr/include/$d ] && [ ! -e "$vk/$d" ] && ln -s /usr/include/$d "$vk/$d"
  done
fi
# mingw-w64's libstdc++ and C headers only: clang would otherwise search the
# host's /usr/include too, and misses the versioned libstdc++ folder.
gcc_dir=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix 2>/dev/null | sort -V | tail -n 1)
flags=(--target=x86_64-w64-mingw32 -std=c++17 -nostdinc
       -isystem "$gcc_dir/include/c++" -isystem "$gcc_dir/include/c++/x86_64-w64-mingw32"
       -isystem "$gcc_dir/include/c++/backward" -isystem "$(clang++ -print-resource-dir)/include"
       -isystem /usr/x86_64-w64-mingw32/include
       -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00
       -I"$top/src" -I"$top/res" -I"$vk")
sources=(src/*/*.cpp)

echo "== clang for x86_64-w64-mingw32 (-Wall -Wextra)"
clang_log="$results/static-clang.log"
: >"$clang_log"
for f in "${sources[@]}"; do
  clang++ "${flags[@]}" -Wall -Wextra -fsyntax-only "$f" >>"$clang_log" 2>&1 || echo "failed: $f" >>"$clang_log"
done
clang_findings=$(grep -cE 'warning:|error:|^failed:' "$clang_log")
command -v clang++ >/dev/null || { echo "failed: no clang++" >>"$clang_log"; clang_findings=1; }
echo "$clang_findings findings"

echo "== clang-tidy"
tidy_log="$results/static-tidy.log"
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 3 -P 2 sh -c 'clang-tidy --quiet "$@" -- '"$(printf '%q ' "${flags[@]}")"' 2>/dev/null' sh >"$tidy_log"
tidy_status=$?
tidy_findings=$(grep -cE '(warning|error):' "$tidy_log")
# No finding but a failed run (clang-tidy missing, or it could not parse a file) is a failure too.
if [ "$tidy_status" -ne 0 ] && [ "$tidy_findings" -eq 0 ]; then
  echo "clang-tidy failed (status $tidy_status)" >>"$tidy_log"
  tidy_findings=1
fi
echo "$tidy_findings findings"

python3 - "$results/static-check.xml" "$clang_log" "$clang_findings" "$tidy_log" "$tidy_findings" <<'PY'
import sys, xml.etree.ElementTree as ET
out, checks = sys.argv[1], [("clang_mingw_warnings", sys.argv[2], int(sys.argv[3])),
                            ("clang_tidy", sys.argv[4], int(sys.argv[5]))]
suite = ET.Element("testsuite", name="static", tests="2", failures=str(sum(n > 0 for _, _, n in checks)))
for name, log, findings in checks:
    case = ET.SubElement(suite, "testcase", classname="static", name=name)
    if findings:
        text = open(log, errors="replace").read()
        ET.SubElement(case, "failure", message=f"{findings} findings, see {log}").text = text[-8000:]
root = ET.Element("testsuites"); root.append(suite)
ET.ElementTree(root).write(out, encoding="utf-8", xml_declaration=True)
PY
[ "$clang_findings" -eq 0 ] && [ "$tidy_findings" -eq 0 ]
