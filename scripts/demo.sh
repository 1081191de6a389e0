#!/usr/bin/env bash
# The launcher's main job on a demo release, under Wine:
#   1. a first start with --batch: no build yet, the stand-in setup builds from
#      a disc image made here, lv.ini is written, the stand-in game runs;
#   2. a first start with the window (on your display, or under Xvfb with a
#      screenshot saved as build/demo/window.png);
#   3. a later start: the build is current, so straight to the game.
# Each shows the launcher log and the exit status.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh || exit 1
cmake --preset mingw >/dev/null && cmake --build --preset mingw -j"$(nproc)" >/dev/null || { echo "build failed"; exit 1; }

export LV_BUILD="$top/build/mingw"
source tests/wine_env.sh
demo="$top/build/demo"
rm -rf "$demo"; mkdir -p "$demo/disc"

# A small ISO 9660 disc image standing in for the player's own.
echo "LORNVALE DIZIDO (VSPH-00417)" >"$demo/disc/SYSTEM.CNF"
genisoimage -quiet -V LORNVALE -o "$demo/disc.iso" "$demo/disc"

make_release() {   # folder
  local r="$1"
  mkdir -p "$r/engine/python" "$r/engine/src/tools/release" "$r/engine/ucrt64/bin"
  cp "$LV_BUILD/Lornvale.exe" "$r/"
  cp "$LV_BUILD/tests/python.exe" "$r/engine/python/python.exe"
  cp "$LV_BUILD/tests/lvboot.exe" "$r/engine/python/game.exe"
  printf '0.1\r\n' >"$r/engine/version.txt"
  # The stand-in setup: asks for the image, checks it, "builds" in stages.
  cat >"$r/engine/src/tools/release/setup.py" <<'SCRIPT'
print @stage Checking the release
print @progress 5
if-no-iso print @need-iso
if-no-iso exit 0
check-iso
print @stage Reading the disc image
print @progress 30
sleep 700
print @stage Building the game
print [1/3] cc engine/gs/gs_draw.c
print [2/3] cc engine/spu/spu_voice.c
print [3/3] link lvboot.exe
print @progress 70
touch demo.shot
sleep 2000
install-game
print @progress 100
print @done
exit 0
SCRIPT
}

show() {   # title, folder, status
  echo
  echo "=== $1: exit status $3"
  echo "--- logs/launcher.log"
  cat "$2/logs/launcher.log"
  [ -f "$2/lv.ini" ] && { echo "--- lv.ini"; cat "$2/lv.ini"; }
}

lv_wine_start
iso=$(winepath -w "$demo/disc.iso")

rel="$demo/Lornvale Dizido (batch)"
make_release "$rel"
wine "$rel/Lornvale.exe" --batch --iso "$iso" >/dev/null 2>&1
show "first start, --batch" "$rel" $?

rel="$demo/Lornvale Dizido"
make_release "$rel"
if [ -n "${DISPLAY:-}" ]; then
  wine "$rel/Lornvale.exe" --iso "$iso" >/dev/null 2>&1
  show "first start with the window" "$rel" $?
else
  lv_wine_stop
  LV_REL="$rel" LV_ISO="$iso" LV_SHOT="$demo/window.png" xvfb-run -a -s "-screen 0 1024x640x24" bash -c '
    source tests/wine_env.sh; lv_wine_start; lv_wm_start
    wine "$LV_REL/Lornvale.exe" --iso "$LV_ISO" >/dev/null 2>&1 &
    launcher=$!
    for i in $(seq 1 150); do [ -f "$LV_REL/demo.shot" ] && break; sleep 0.2; done
    sleep 0.8   # the window paints the newest lines
    import -window root -trim +repage "$LV_SHOT"
    wait $launcher; status=$?; lv_wine_stop; lv_wm_stop; exit $status'
  status=$?
  show "first start with the window (under Xvfb; screenshot: build/demo/window.png)" "$rel" $status
  lv_wine_start
fi

wine "$rel/Lornvale.exe" >/dev/null 2>&1
status=$?
echo; echo "=== later start: exit status $status"
echo "--- logs/launcher.log (this run)"
awk '/==== launcher/{buf=""} {buf=buf $0 "\n"} END{printf "%s", buf}' "$rel/logs/launcher.log"
lv_wine_stop
exit $status
