# Sourced by tests/run_all.sh, tests/wine_gtest.sh and tests/wine_env.sh:
# every step of the test run within a time bound, and the whole run within
# its deadline. LV_RUN_DEADLINE (seconds since the epoch; tests/run_all.sh
# sets it) shortens every bound: a step gets the smaller of its own bound and
# the time left, and none once the deadline has passed. A step stopped, or
# not started for want of time, is named at once and goes into
# "$LV_RESULTS/overtime.tsv" as "<name>\t<seconds>\t<bound|deadline>" for
# tests/summarize.py.

# The seconds a step of this bound may take from now (0 once the deadline
# has passed).
lv_time_for() {
  local bound=$1 left
  if [ -n "${LV_RUN_DEADLINE:-}" ]; then
    left=$((LV_RUN_DEADLINE - $(date +%s)))
    [ "$left" -lt 0 ] && left=0
    [ "$left" -lt "$bound" ] && bound=$left
  fi
  echo "$bound"
}

# lv_overtime <name> <seconds> <bound|deadline>
lv_overtime() {
  if [ "$3" = deadline ] && [ "$2" = 0 ]; then
    echo "STOPPED $1: not started, no time was left before the run's deadline"
  elif [ "$3" = deadline ]; then
    echo "STOPPED $1: the run's deadline came after $2 s of it"
  else
    echo "STOPPED $1: ran past its time bound of $2 s"
  fi
  [ -z "${LV_RESULTS:-}" ] || printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$LV_RESULTS/overtime.tsv"
}

# lv_bounded <name> <bound in s> <command...>: runs the command (not a shell
# function) within the bound and the deadline. Returns its status, or 124
# when it was stopped or had no time left.
lv_bounded() {
  local name=$1 bound=$2 time why=bound status
  shift 2
  time=$(lv_time_for "$bound")
  [ "$time" -lt "$bound" ] && why=deadline
  if [ "$time" -le 0 ]; then
    lv_overtime "$name" 0 deadline
    return 124
  fi
  timeout --kill-after=10 "$time" "$@"
  status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    lv_overtime "$name" "$time" "$why"
    return 124
  fi
  return "$status"
}
