#!/usr/bin/env bash
# Builds everything and runs every test: the pure logic natively under the
# sanitizers and fuzzed, the sources checked by a second compiler and
# clang-tidy, then the real Lornvale.exe end to end under Wine (and Xvfb for
# windows and message boxes), then the checks of the built executable.
# The stages, their programs and time bounds are the list tests/stages.txt.
# Every stage's exit status is kept in build/results/stages.tsv and counts in
# the summary (tests/summarize.py), as do its report and every skip.
#
# The whole run, the installs included, has a deadline well inside CI's 90
# minutes: LV_RUN_MINUTES (70) after it began. Every step has a time bound
# (tests/bounds.sh), and a stage gets the smaller of its bound and the time
# left: a stage past it is stopped, named, and fails, so a hung test cannot
# keep the run from its closing line. Ends with "N passed, N failed, N
# skipped".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
export LV_RUN_DEADLINE=$(($(date +%s) + ${LV_RUN_MINUTES:-70} * 60))
source tests/bounds.sh
# Installing the packages on a fresh machine: a few minutes.
lv_bounded install-packages 1200 bash scripts/deps.sh || {
  echo "could not install the build packages"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }

results="$top/build/results"
rm -rf "$results"; mkdir -p "$results"
# Reports older than this are an earlier run's (summarize.py, symbolize_check.py).
touch "$results/started"
export LV_RUN_STARTED="$results/started" LV_RESULTS="$results"
# The crash sample that the end-to-end tests leave for symbolize_check.py:
# only this run's may be checked.
rm -rf "$top/build/mingw/crash-sample"

# The list of stages: STAGES in its order; BOUND, HOW and WHAT by name.
declare -a STAGES=()
declare -A BOUND=() HOW=() WHAT=()
while read -r line; do
  line=${line%% #*}
  read -r name bound how what <<<"$line"
  case $name in ''|'#'*) continue ;; esac
  STAGES+=("$name"); BOUND[$name]=$bound; HOW[$name]=$how; WHAT[$name]=$what
done <tests/stages.txt
# Checks not listed run too (tests/machinery_test.py fails the list then).
for extra in tests/*_check.py; do
  name=$(basename "$extra" .py)
  [ -f "$extra" ] && [ -z "${HOW[$name]:-}" ] || continue
  STAGES+=("$name"); BOUND[$name]=300; HOW[$name]=check; WHAT[$name]=
done

# "<report name>\t<exit status>" of a stage, for summarize.py.
stage() { printf '%s\t%s\n' "$1" "$2" >>"$results/stages.tsv"; }

# Runs a stage's command within its bound and the time left: bounded <name>
# <command...>. Returns the command's status, or 124 when it was stopped.
bounded() {
  local name=$1 began=$SECONDS status
  shift
  lv_bounded "$name" "${BOUND[$name]:-600}" "$@"
  status=$?
  echo "$name took $((SECONDS - began)) s" >>"$results/stage-times.log"
  return "$status"
}

# Without ccache: the Windows build is then the one a release is, which
# tests/reproducible_check.py compares with a second build (of another -j
# than LV_BUILD_JOBS).
export LV_BUILD_JOBS=$(nproc)
build() {
  local name=$1 preset=$2 what=$3 bound=$4
  # Objects that ccache made stay "up to date" once the launcher is taken
  # away: a Windows build folder that this script did not make without one,
  # or that was configured with one since, is made anew.
  if [ "$preset" = mingw ] && [ -d "build/$preset" ] && { [ ! -f "build/$preset/.made-without-launcher" ] ||
       grep -qE '^CMAKE_(C|CXX)_COMPILER_LAUNCHER:[A-Z]+=.+' "build/$preset/CMakeCache.txt" 2>/dev/null; }; then
    echo "   build/$preset may hold objects made through a compiler launcher: building it anew without one"
    rm -rf "build/$preset"
  fi
  mkdir -p "build/$preset" && touch "build/$preset/.made-without-launcher"
  lv_bounded "$name-configure" 300 cmake --preset "$preset" -DCMAKE_C_COMPILER_LAUNCHER= \
    -DCMAKE_CXX_COMPILER_LAUNCHER= >"$results/$name.log" 2>&1 &&
    lv_bounded "$name" "$bound" cmake --build --preset "$preset" -j"$LV_BUILD_JOBS" >>"$results/$name.log" 2>&1 &&
    return 0
  cat "$results/$name.log"
  echo "$what build failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1
}
# From nothing about 2 and 6 min.
build native-build native native 1200
build mingw-build mingw Windows 2400

# Runs a stage that needs no Wine.
run_stage() {
  local name=$1 log="$results/$1.log"
  local -a what
  read -r -a what <<<"${WHAT[$1]}"
  echo "== $name"
  case ${HOW[$name]} in
    # The leak check runs at exit, after the report was written: only the
    # exit status tells of a leak.
    gtest) bounded "$name" "${what[@]}" --gtest_output="xml:$results/$name.xml" >"$log" 2>&1 ;;
    junit) bounded "$name" "${what[@]}" --junit "$results/$name.xml" >"$log" 2>&1 ;;
    results) bounded "$name" "${what[@]}" "$results" >"$log" 2>&1 ;;
    check) bounded "$name" python3 "tests/$name.py" "$LV_BUILD" --junit "$results/$name.xml" >"$log" 2>&1 ;;
    *) echo "unknown kind of stage ${HOW[$name]}" >"$log"; false ;;
  esac
  stage "$name" $?
  grep -E '^(STOPPED|FAIL)|findings$' "$log"
  grep -E '^[0-9a-f]{64}  |^toolchain' "$log"   # the reproducibility check's SHA-256 sums and toolchain
  tail -n 3 "$log"
}

# Runs a GoogleTest program of the Windows build under Wine (tests/wine_gtest.sh).
run_wine_stage() {
  local name=$1
  local -a what
  read -r -a what <<<"${WHAT[$1]}"
  echo "== $name (Wine${DISPLAY:+ under Xvfb})"
  env "${what[@]:2}" LV_STAGE_SECONDS="${BOUND[$name]}" \
    bash tests/wine_gtest.sh "$LV_BUILD/${what[0]}" "$name" "$results" "$wresults" "${what[1]}"
  grep -E '^STOPPED' "$results/$name.log"
  tail -n 3 "$results/$name.log"
}

for name in "${STAGES[@]}"; do
  case ${HOW[$name]} in gtest|junit|results) run_stage "$name" ;; esac
done

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
# GoogleTest under Wine takes a path without a drive letter as relative.
wresults=$(lv_bounded winepath 60 winepath -w "$results" 2>/dev/null)

# A small tmpfs that the full-disk test fills. Mounting needs root (and, in
# a container, the right to mount); without it that test is skipped with the
# reason in LV_FULL_VOLUME_MISSING, and summarize.py fails a CI run as root
# that skipped it.
fullvol="$LV_BUILD/full-volume"
mkdir -p "$fullvol"
if mountpoint -q "$fullvol"; then
  export LV_FULL_VOLUME=$(lv_bounded winepath 60 winepath -w "$fullvol" 2>/dev/null)
elif [ "$(id -u)" != 0 ]; then
  export LV_FULL_VOLUME_MISSING="not run as root: mounting the 24 MB tmpfs at $fullvol needs root"
elif mount_error=$(lv_bounded mount 60 mount -t tmpfs -o size=24m tmpfs "$fullvol" 2>&1); then
  export LV_FULL_VOLUME=$(lv_bounded winepath 60 winepath -w "$fullvol" 2>/dev/null)
else
  export LV_FULL_VOLUME_MISSING="mount -t tmpfs at $fullvol failed: $(echo $mount_error)"
fi
[ -n "${LV_FULL_VOLUME_MISSING:-}" ] && echo "   the full-disk test will be skipped: $LV_FULL_VOLUME_MISSING"

# Without a display first: Wine then has no Vulkan driver to offer.
(
  unset DISPLAY WAYLAND_DISPLAY
  lv_wine_start
  for name in "${STAGES[@]}"; do
    [ "${HOW[$name]}" = wine ] && run_wine_stage "$name"
  done
  lv_wine_stop
)

# Then under Xvfb with a window manager, as a player's desktop has.
(
  if lv_xvfb_start; then
    lv_wine_start; lv_wm_start
    for name in "${STAGES[@]}"; do
      [ "${HOW[$name]}" = xvfb ] && run_wine_stage "$name"
    done
    lv_wine_stop; lv_wm_stop; lv_xvfb_stop
  fi
)

mountpoint -q "$fullvol" && lv_bounded umount 60 umount "$fullvol"

for name in "${STAGES[@]}"; do
  [ "${HOW[$name]}" = check ] && run_stage "$name"
done

python3 tests/summarize.py "$results"
