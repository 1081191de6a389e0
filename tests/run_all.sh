#!/usr/bin/env bash
# Builds everything and runs every test: the pure logic natively under the
# sanitizers and fuzzed, the sources checked by a second compiler and
# clang-tidy, then the real Lornvale.exe end to end under Wine (and Xvfb for
# windows and message boxes), then the checks of the built executable.
# Every stage's exit status is kept in build/results/stages.tsv and counts in
# the summary (tests/summarize.py), as do its report and every skip. Every
# stage has a time bound well above its usual time (BOUND below, in seconds;
# the usual times on a loaded 2-core machine are in its comments): a stage
# past it is stopped, named, and fails, so a hung test cannot keep the run
# from its closing line. Ends with "N passed, N failed, N skipped".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh || { echo "could not install the build packages"; exit 1; }

results="$top/build/results"
rm -rf "$results"; mkdir -p "$results"
# Reports older than this are an earlier run's (summarize.py, symbolize_check.py).
touch "$results/started"
export LV_RUN_STARTED="$results/started"
# The crash sample that the end-to-end tests leave for symbolize_check.py:
# only this run's may be checked.
rm -rf "$top/build/mingw/crash-sample"

declare -A BOUND=(
  [native-build]=1200 [mingw-build]=2400   # from nothing about 2 and 6 min
  [unit]=600 [machinery]=300               # under a minute each
  [fuzz]=1200 [static-check]=1200          # about 5 and 3 min
  [e2e-nodisplay]=900 [e2e]=2400           # about 1 and 9 min
  [core-win]=600 [setup-win]=600 [settings-win]=600 [window-win]=600   # a minute or two each
  [reproducible_check]=1800                # a second build of Lornvale.exe alone, about 5 min
  [resource_check]=300 [symbolize_check]=300
)

# "<report name>\t<exit status>" of a stage, for summarize.py.
stage() { printf '%s\t%s\n' "$1" "$2" >>"$results/stages.tsv"; }

# Runs a stage's command within its bound: bounded <name> <command...>.
# Returns the command's status, or 124 when it was stopped at the bound
# (named at once, and in overtime.tsv for summarize.py).
bounded() {
  local name=$1 began=$SECONDS status bound=${BOUND[$1]:-600}
  shift
  timeout --kill-after=30 "$bound" "$@"
  status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    printf '%s\t%s\n' "$name" "$bound" >>"$results/overtime.tsv"
    echo "STOPPED $name: ran past its time bound of $bound s"
    status=124
  fi
  echo "$name took $((SECONDS - began)) s" >>"$results/stage-times.log"
  return "$status"
}

# Without ccache: the Windows build is then the one a release is, which
# tests/reproducible_check.py compares with a second build.
build() {
  local name=$1 preset=$2 what=$3
  cmake --preset "$preset" -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null &&
    bounded "$name" cmake --build --preset "$preset" -j"$(nproc)" \
    >"$results/$name.log" 2>&1 && return 0
  cat "$results/$name.log"
  echo "$what build failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1
}
build native-build native native
build mingw-build mingw Windows

echo "== unit tests (native, ASan and UBSan)"
# The leak check runs at exit, after the report was written: only the exit
# status tells of a leak.
bounded unit build/native/unit_tests --gtest_output="xml:$results/unit.xml" >"$results/unit.log" 2>&1
stage unit $?
tail -n 3 "$results/unit.log"

echo "== the test run's own machinery (summarize.py, wine_gtest.sh on fabricated cases)"
bounded machinery python3 tests/machinery_test.py --junit "$results/machinery.xml" >"$results/machinery.log" 2>&1
stage machinery $?
grep -E '^(FAIL|STOPPED)|passed' "$results/machinery.log"

echo "== fuzz targets (libFuzzer, ASan and UBSan; regression cases, then ${LV_FUZZ_SECONDS:-15} s each)"
bounded fuzz bash tests/fuzz/run.sh "$results" >"$results/fuzz.log" 2>&1
stage fuzz $?
cat "$results/fuzz.log"

echo "== static checks (clang for mingw-w64, clang-tidy)"
bounded static-check bash tests/static_check.sh "$results" >"$results/static-check.log" 2>&1
stage static-check $?
grep -E '^==|findings$|^STOPPED' "$results/static-check.log"

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
e2e="$LV_BUILD/tests/e2e_tests.exe"
# GoogleTest under Wine takes a path without a drive letter as relative.
wresults=$(winepath -w "$results" 2>/dev/null)

# A small tmpfs that the full-disk test fills. Mounting needs root (and, in
# a container, the right to mount); without it that test is skipped with the
# reason in LV_FULL_VOLUME_MISSING, and summarize.py fails a CI run as root
# that skipped it.
fullvol="$LV_BUILD/full-volume"
mkdir -p "$fullvol"
if mountpoint -q "$fullvol"; then
  export LV_FULL_VOLUME=$(winepath -w "$fullvol" 2>/dev/null)
elif [ "$(id -u)" != 0 ]; then
  export LV_FULL_VOLUME_MISSING="not run as root: mounting the 24 MB tmpfs at $fullvol needs root"
elif mount_error=$(mount -t tmpfs -o size=24m tmpfs "$fullvol" 2>&1); then
  export LV_FULL_VOLUME=$(winepath -w "$fullvol" 2>/dev/null)
else
  export LV_FULL_VOLUME_MISSING="mount -t tmpfs at $fullvol failed: $(echo $mount_error)"
fi
[ -n "${LV_FULL_VOLUME_MISSING:-}" ] && echo "   the full-disk test will be skipped: $LV_FULL_VOLUME_MISSING"

# Without a display first: Wine then has no Vulkan driver to offer.
echo "== end-to-end tests without a display (Wine)"
lv_wine_start
LV_STAGE_SECONDS=${BOUND[e2e-nodisplay]} env -u DISPLAY -u WAYLAND_DISPLAY \
  bash tests/wine_gtest.sh "$e2e" e2e-nodisplay "$results" "$wresults" 'NoDisplay*'
lv_wine_stop
tail -n 3 "$results/e2e-nodisplay.log"

echo "== end-to-end tests (Wine under Xvfb)"
# Each program within its stage's bound (wine_gtest.sh stops it there).
export LV_BOUND_E2E=${BOUND[e2e]} LV_BOUND_CORE=${BOUND[core-win]} LV_BOUND_SETUP=${BOUND[setup-win]} \
  LV_BOUND_SETTINGS=${BOUND[settings-win]} LV_BOUND_WINDOW=${BOUND[window-win]}
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  source tests/wine_env.sh; lv_wine_start; lv_wm_start
  LV_STAGE_SECONDS=$LV_BOUND_E2E bash tests/wine_gtest.sh "$0" e2e "$1" "$2" "-NoDisplay*:LocaleWindow*"
  # The window in the display language that LC_MESSAGES gives Wine (the
  # locales come from tests/wine_env.sh), once per language.
  for case in German:de_DE Japanese:ja_JP Arabic:ar_EG; do
    LC_ALL= LC_MESSAGES=${case#*:}.UTF-8 LV_E2E_LANGUAGE=${case%%:*} LV_STAGE_SECONDS=$LV_BOUND_CORE \
      bash tests/wine_gtest.sh "$0" "e2e-locale-${case#*:}" "$1" "$2" "LocaleWindow*"
  done
  LV_STAGE_SECONDS=$LV_BOUND_CORE bash tests/wine_gtest.sh "$(dirname "$0")/core_win_tests.exe" core-win "$1" "$2"
  # The language chosen from the display languages alone, with German formats.
  LC_ALL= LC_MESSAGES=de_DE.UTF-8 LV_REGIONAL_FORMAT=de-DE LV_STAGE_SECONDS=$LV_BOUND_CORE \
    bash tests/wine_gtest.sh "$(dirname "$0")/core_win_tests.exe" core-win-german-formats "$1" "$2" \
    "UiText.TheDisplayLanguagesDecide"
  LV_STAGE_SECONDS=$LV_BOUND_SETUP bash tests/wine_gtest.sh "$(dirname "$0")/setup_win_tests.exe" setup-win "$1" "$2"
  LV_STAGE_SECONDS=$LV_BOUND_SETTINGS \
    bash tests/wine_gtest.sh "$(dirname "$0")/settings_win_tests.exe" settings-win "$1" "$2"
  LV_STAGE_SECONDS=$LV_BOUND_WINDOW bash tests/wine_gtest.sh "$(dirname "$0")/window_win_tests.exe" window-win "$1" "$2"
  lv_wine_stop; lv_wm_stop' "$e2e" "$results" "$wresults"
tail -n 3 "$results/e2e.log"
echo "== the window in German, Japanese and Arabic (Wine under Xvfb, LC_MESSAGES)"
for l in de_DE ja_JP ar_EG; do tail -n 1 "$results/e2e-locale-$l.log"; done
echo "== the launcher's own pieces in process (Wine under Xvfb)"
tail -n 3 "$results/core-win.log"
tail -n 1 "$results/core-win-german-formats.log"
echo "== setup runner in process (Wine under Xvfb)"
tail -n 3 "$results/setup-win.log"
echo "== moving lv.ini into place in process (Wine under Xvfb)"
tail -n 3 "$results/settings-win.log"
echo "== window events in process (Wine under Xvfb)"
tail -n 3 "$results/window-win.log"

mountpoint -q "$fullvol" && umount "$fullvol"

for extra in tests/*_check.py; do
  [ -f "$extra" ] || continue
  name=$(basename "$extra" .py)
  echo "== $name"
  bounded "$name" python3 "$extra" "$LV_BUILD" --junit "$results/$name.xml" >"$results/$name.log" 2>&1
  stage "$name" $?
  grep -E '^[0-9a-f]{64}  ' "$results/$name.log"   # the reproducibility check's SHA-256 sums
  tail -n 3 "$results/$name.log"
done

python3 tests/summarize.py "$results"
