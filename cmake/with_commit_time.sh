#!/bin/sh
# Runs a command with SOURCE_DATE_EPOCH set to the time of the commit the
# sources are at, unless the caller set it: GNU ld takes it as the PE header's
# time stamp, objcopy and strip keep it (without it each writes the clock's
# time), so two builds of one commit give the same bytes whenever they run.
# Sources without their git history (an archive) get 0.
#   with_commit_time.sh <source folder> <command> [arguments...]
src=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0}
fi
exec "$@"
