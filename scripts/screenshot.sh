#!/usr/bin/env bash
# Takes a picture of the launcher window in the middle of a first-start build:
# a throw-away release folder with the interpreter stand-in playing a build,
# the window under its own Xvfb display, and `import -window root`.
#   bash scripts/screenshot.sh [out.png]       (default docs/window.png)
#   bash scripts/screenshot.sh --high-contrast [out.png]
#                                  (default docs/window-high-contrast.png)
#   bash scripts/screenshot.sh [--language TAG] [--dpi N] [out.png]
#                                  (default docs/window-TAG-PERCENT.png, e.g.
#                                  docs/window-de-150.png for --language de --dpi 144)
# --language starts the launcher with that language (its --language option);
# --dpi sets the prefix's system DPI (HKCU\Control Panel\Desktop LogPixels)
# for the picture and puts the prefix's own value back afterwards.
# --high-contrast sets a black, white and yellow colour scheme in the test
# prefix (HKCU\Control Panel\Colors) and turns the visual style off, as
# Windows does in high contrast, for the picture, and puts the prefix's own
# settings back afterwards. The window draws with the system's colours only,
# so the whole window follows the scheme.
# Needs the mingw build (cmake --preset mingw && cmake --build --preset mingw).
# The demo script can source this file and call lv_window_screenshot.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A high-contrast scheme of black, white and yellow, as the registry holds it.
lv_high_contrast_colors=(
  Background "0 0 0" Window "0 0 0" WindowText "255 255 255" WindowFrame "255 255 255"
  ButtonFace "0 0 0" ButtonText "255 255 255" ButtonHilight "255 255 255" ButtonLight "255 255 255"
  ButtonShadow "255 255 255" ButtonDkShadow "255 255 255" ButtonAlternateFace "0 0 0"
  GrayText "0 255 0" Hilight "255 255 0" HilightText "0 0 0" HotTrackingColor "255 255 0"
  Scrollbar "0 0 0" Menu "0 0 0" MenuText "255 255 255" MenuBar "0 0 0" MenuHilight "255 255 0"
  InfoWindow "0 0 0" InfoText "255 255 255" AppWorkSpace "0 0 0"
  ActiveTitle "0 0 0" TitleText "255 255 255" InactiveTitle "0 0 0" InactiveTitleText "0 255 0"
  ActiveBorder "255 255 255" InactiveBorder "255 255 255"
  GradientActiveTitle "0 0 0" GradientInactiveTitle "0 0 0")

lv_window_screenshot() {
  local contrast=0 language="" dpi=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --high-contrast) contrast=1; shift ;;
      --language) language=$2; shift 2 ;;
      --dpi) dpi=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local out=${1:-$top/docs/window.png}
  [ $contrast = 1 ] && out=${1:-$top/docs/window-high-contrast.png}
  if [ -n "$language$dpi" ] && [ -z "${1:-}" ]; then
    out="$top/docs/window-${language:-en}-$(( ${dpi:-96} * 100 / 96 )).png"
  fi
  local launcher_args=()
  [ -n "$language" ] && launcher_args=(--language "$language")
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

  local colors=""
  [ $contrast = 1 ] && colors="${lv_high_contrast_colors[*]@Q}"
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    source "$0/tests/wine_env.sh"; lv_wine_start; lv_wm_start
    rel=$1; out=$2; eval "colors=($3)"; dpi=$4; shift 4
    desktop="HKCU\\Control Panel\\Desktop"
    if [ -n "$dpi" ]; then
      old_dpi=$(wine reg query "$desktop" /v LogPixels 2>/dev/null | tr -d "\r" | awk "/LogPixels/ {print \$3}")
      wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    fi
    key="HKCU\\Control Panel\\Colors"
    theme="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager"
    if [ ${#colors[@]} -gt 0 ]; then
      wine reg export "$key" "$(winepath -w "$rel/colors.reg")" /y >/dev/null 2>&1
      wine reg export "$theme" "$(winepath -w "$rel/theme.reg")" /y >/dev/null 2>&1
      wine reg add "$theme" /v ThemeActive /t REG_SZ /d 0 /f >/dev/null 2>&1
      for ((i = 0; i < ${#colors[@]}; i += 2)); do
        wine reg add "$key" /v "${colors[i]}" /t REG_SZ /d "${colors[i+1]}" /f >/dev/null 2>&1
      done
    fi
    wine "$rel/Lornvale.exe" "$@" --iso "$(winepath -w "$rel/disc.iso" 2>/dev/null)" >/dev/null 2>&1 &
    launcher=$!
    for i in $(seq 1 300); do [ -f "$rel/shot.ready" ] && break; sleep 0.2; done
    sleep 2   # let the window paint its last lines
    import -window root -trim +repage "$out"
    touch "$rel/shot.done"
    wine taskkill /im Lornvale.exe >/dev/null 2>&1
    wait $launcher
    if [ ${#colors[@]} -gt 0 ]; then   # the prefix as it was, for every other run
      wine reg delete "$key" /f >/dev/null 2>&1
      wine reg import "$(winepath -w "$rel/colors.reg")" >/dev/null 2>&1
      wine reg delete "$theme" /v ThemeActive /f >/dev/null 2>&1
      [ -s "$rel/theme.reg" ] && wine reg import "$(winepath -w "$rel/theme.reg")" >/dev/null 2>&1
    fi
    if [ -n "$dpi" ]; then
      if [ -n "$old_dpi" ]; then
        wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$((old_dpi))" /f >/dev/null 2>&1
      else
        wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1
      fi
    fi
    lv_wine_stop; lv_wm_stop' "$top" "$rel" "$out" "$colors" "$dpi" "${launcher_args[@]}"
  [ -f "$out" ] && echo "saved $out"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  lv_window_screenshot "$@"
fi
