#!/usr/bin/env bash
# Builds everything and runs every test: the pure logic natively under the
# sanitizers and fuzzed, the sources checked by a second compiler and
# clang-tidy, then the real Lornvale.exe end to end under Wine (and Xvfb for
# windows and message boxes), then the checks of the built executable.
# Every stage's exit status is kept in build/results/stages.tsv and counts in
# the summary (tests/summarize.py), as do its report and every skip.
# Ends with "N passed, N failed, N skipped".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh || { echo "could not install the build packages"; exit 1; }

results="$top/build/results"
rm -rf "$results"; mkdir -p "$results"

cmake --preset native >/dev/null && cmake --build --preset native -j"$(nproc)" >"$results/native-build.log" 2>&1 \
  || { cat "$results/native-build.log"; echo "native build failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }
cmake --preset mingw >/dev/null && cmake --build --preset mingw -j"$(nproc)" >"$results/mingw-build.log" 2>&1 \
  || { cat "$results/mingw-build.log"; echo "Windows build failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }

# "<report name>\t<exit status>" of a stage, for summarize.py.
stage() { printf '%s\t%s\n' "$1" "$2" >>"$results/stages.tsv"; }

echo "== unit tests (native, ASan and UBSan)"
# The leak check runs at exit, after the report was written: only the exit
# status tells of a leak.
build/native/unit_tests --gtest_output="xml:$results/unit.xml" >"$results/unit.log" 2>&1
stage unit $?
tail -n 3 "$results/unit.log"

echo "== fuzz targets (libFuzzer, ASan and UBSan; regression cases, then ${LV_FUZZ_SECONDS:-15} s each)"
bash tests/fuzz/run.sh "$results" >"$results/fuzz.log" 2>&1
stage fuzz $?
cat "$results/fuzz.log"

echo "== static checks (clang for mingw-w64, clang-tidy)"
bash tests/static_check.sh "$results" >"$results/static-check.log" 2>&1
stage static-check $?
grep -E '^==|findings$' "$results/static-check.log"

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
env -u DISPLAY -u WAYLAND_DISPLAY bash tests/wine_gtest.sh "$e2e" e2e-nodisplay "$results" "$wresults" 'NoDisplay*'
lv_wine_stop
tail -n 3 "$results/e2e-nodisplay.log"

echo "== end-to-end tests (Wine under Xvfb)"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  source tests/wine_env.sh; lv_wine_start; lv_wm_start
  bash tests/wine_gtest.sh "$0" e2e "$1" "$2" "-NoDisplay*:LocaleWindow*"
  # The window in the display language that LC_MESSAGES gives Wine (the
  # locales come from tests/wine_env.sh), once per language.
  for case in German:de_DE Japanese:ja_JP Arabic:ar_EG; do
    LC_ALL= LC_MESSAGES=${case#*:}.UTF-8 LV_E2E_LANGUAGE=${case%%:*} \
      bash tests/wine_gtest.sh "$0" "e2e-locale-${case#*:}" "$1" "$2" "LocaleWindow*"
  done
  bash tests/wine_gtest.sh "$(dirname "$0")/core_win_tests.exe" core-win "$1" "$2"
  bash tests/wine_gtest.sh "$(dirname "$0")/setup_win_tests.exe" setup-win "$1" "$2"
  bash tests/wine_gtest.sh "$(dirname "$0")/settings_win_tests.exe" settings-win "$1" "$2"
  bash tests/wine_gtest.sh "$(dirname "$0")/window_win_tests.exe" window-win "$1" "$2"
  lv_wine_stop; lv_wm_stop' "$e2e" "$results" "$wresults"
tail -n 3 "$results/e2e.log"
echo "== the window in German, Japanese and Arabic (Wine under Xvfb, LC_MESSAGES)"
for l in de_DE ja_JP ar_EG; do tail -n 1 "$results/e2e-locale-$l.log"; done
echo "== the launcher's own pieces in process (Wine under Xvfb)"
tail -n 3 "$results/core-win.log"
echo "== setup runner in process (Wine under Xvfb)"
tail -n 3 "$results/setup-win.log"
echo "== moving lv.ini into place in process (Wine under Xvfb)"
tail -n 3 "$results/settings-win.log"
echo "== window events in process (Wine under Xvfb)"
tail -n 3 "$results/window-win.log"

mountpoint -q "$fullvol" && umount "$fullvol"

for extra in tests/*_check.py; do
  [ -f "$extra" ] || continue
  echo "== $(basename "$extra")"
  python3 "$extra" "$LV_BUILD" --junit "$results/$(basename "$extra" .py).xml" >"$results/$(basename "$extra" .py).log" 2>&1
  stage "$(basename "$extra" .py)" $?
  tail -n 3 "$results/$(basename "$extra" .py).log"
done

python3 tests/summarize.py "$results"
