#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/*_fuzz.cpp) with clang's libFuzzer
# under ASan and UBSan, linked with the pure sources, into build/fuzz/.
# Two jobs at a time; ccache when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out="${LV_FUZZ_BUILD:-$top/build/fuzz}"   # another folder for a second build beside a running one
mkdir -p "$out/obj"
cxx=(clang++)
if command -v ccache >/dev/null; then cxx=(ccache clang++); export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"; fi
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Werror -I"$top/src" -I"$top/tests/fuzz")

# The pure sources, as each src/*/sources.cmake lists them.
pure=()
for list in "$top"/src/*/sources.cmake; do
  dir=$(dirname "$list")
  while read -r f; do pure+=("$dir/$f"); done < <(
    awk '/LV_PURE_SOURCES/ {on=1; next} on && /\)/ {print; on=0} on' "$list" |
      sed -n 's/.*CMAKE_CURRENT_LIST_DIR}\/\([^ )]*\).*/\1/p')
done

running=0
job() {   # runs a command in the background, at most two at a time
  if [ "$running" -ge 2 ]; then wait -n; running=$((running - 1)); fi
  "$@" &
  running=$((running + 1))
}

objects=()
for src in "${pure[@]}"; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  objects+=("$obj")
  job "${cxx[@]}" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
done
for src in "$top"/tests/fuzz/*_fuzz.cpp; do
  job "${cxx[@]}" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$out/obj/$(basename "$src" .cpp).o"
done
while [ "$running" -gt 0 ]; do wait -n; running=$((running - 1)); done

for src in "$top"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  job "${cxx[@]}" "${flags[@]}" -fsanitize=fuzzer "$out/obj/$(basename "$src" .cpp).o" "${objects[@]}" -o "$out/$name"
done
while [ "$running" -gt 0 ]; do wait -n; running=$((running - 1)); done
