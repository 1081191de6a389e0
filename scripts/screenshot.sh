#!/usr/bin/env bash
# Takes a picture of the launcher window in the middle of a first-start build:
# a throw-away release folder with the interpreter stand-in playing a build,
# the window under its own Xvfb display, and `import -window root`.
#   bash scripts/screenshot.sh [out.png]       (default docs/window.png)
# Needs the mingw build (cmake --preset mingw && cmake --build --preset mingw).
# The demo script can source this file and call lv_window_screenshot.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

lv_window_screenshot() {
  local out=${1:-$top/docs/window.png}
  export LV_BUILD=${LV_BUILD:-$top/build/mingw}
  local rel="$LV_BUILD/screenshot-release"
  rm -rf "$rel"
  mkdir -p "$rel/engine/python" "$rel/engine/src/tools/release" "$(dirname "$out")"
  cp "$LV_BUILD/Lornvale.exe" "$rel/"
  cp "$LV_BUILD/tests/python.exe" "$rel/engine/python/python.exe"
  cp "$LV_BUILD/tests/lvboot.exe" "$rel/engine/python/game.exe"
  printf '0.1\r\n' >"$rel/engine/version.txt"
  printf 'image' >"$rel/disc.iso"
  cat >"$rel/engine/src/tools/release/setup.py" <<'SCENARIO'
print Lornvale Dizido setup 0.1
print @stage Checking the disc image
print @progress 4
print disc image: VSPH-00417, ISO 9660, 3.1 GB
print @stage Extracting the game data
print @progress 18
print extracted 4218 files
print @stage Translating the game code
print @progress 39
print translating module 12 of 31: overlay_field.bin
print translating module 13 of 31: overlay_battle.bin
print @stage Compiling the engine (module 14 of 31)
print @progress 46
print [211/640] cc engine/gs/gs_draw.c
print [212/640] cc engine/gs/gs_texture.c
print [213/640] cc engine/spu/spu_voice.c
touch shot.ready
wait-file shot.done
print @need-iso
exit 0
SCENARIO

  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    source "$0/tests/wine_env.sh"; lv_wine_start; lv_wm_start
    rel=$1; out=$2
    wine "$rel/Lornvale.exe" --iso "$(winepath -w "$rel/disc.iso" 2>/dev/null)" >/dev/null 2>&1 &
    launcher=$!
    for i in $(seq 1 300); do [ -f "$rel/shot.ready" ] && break; sleep 0.2; done
    sleep 2   # let the window paint its last lines
    import -window root -trim +repage "$out"
    touch "$rel/shot.done"
    wine taskkill /im Lornvale.exe >/dev/null 2>&1
    wait $launcher
    lv_wine_stop; lv_wm_stop' "$top" "$rel" "$out"
  [ -f "$out" ] && echo "saved $out"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  lv_window_screenshot "$@"
fi
