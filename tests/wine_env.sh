# Sourced by the test and demo scripts: a private Wine prefix inside the
# build tree, made once, and a wineserver of our own for the run.
# Needs LV_BUILD (the mingw build folder). Every step is bounded
# (tests/bounds.sh), within the run's deadline when there is one.
source "$(dirname "${BASH_SOURCE[0]}")/bounds.sh"
export WINEPREFIX="$LV_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix (once)..."
  lv_bounded wineboot 600 wineboot -i >"$LV_BUILD/wineboot.log" 2>&1 || true
  lv_bounded wineserver-wait 120 wineserver -w
fi
# A crashing test program (or a crashing Vulkan probe) ends with its
# exception code instead of waiting in winedbg's crash dialog.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
  lv_bounded wine-reg 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || true
  # The wineserver this started (without a display) must be gone before a
  # caller starts Wine under Xvfb, or windows would go to a desktop without one.
  lv_bounded wineserver-wait 120 wineserver -w
fi
# Glyphs for Russian, Arabic, Japanese and Chinese in the message font: the
# prefix has no Tahoma, and Wine draws it with DejaVu Sans (Latin, Cyrillic,
# Arabic), named here so that it is also the face whose link list Wine
# follows for the rest, WenQuanYi Micro Hei (Debian fonts, scripts/deps.sh),
# as Windows links its own fonts. English looks the same as without.
if ! grep -q '^"DejaVu Sans"=str(7):"wqy-microhei.ttc' "$WINEPREFIX/system.reg" 2>/dev/null; then
  lv_bounded wine-reg 120 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /t REG_SZ \
    /d 'DejaVu Sans' /f >/dev/null 2>&1 || true
  lv_bounded wine-reg 120 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v 'DejaVu Sans' /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
  lv_bounded wineserver-wait 120 wineserver -w   # as above: gone before a caller starts Wine under Xvfb
fi
# Drive R: is a folder of the build tree, for a release unzipped to a drive's root.
mkdir -p "$LV_BUILD/drive-r"
ln -sfn "$LV_BUILD/drive-r" "$WINEPREFIX/dosdevices/r:"
# Drive S: is the folder of the end-to-end tests' releases: each release is
# reached through a second drive letter too, as subst or a mapped share gives.
mkdir -p "$LV_BUILD/e2e-tmp"
ln -sfn "$LV_BUILD/e2e-tmp" "$WINEPREFIX/dosdevices/s:"
# The Unix locales whose display language the tests give Wine (LC_MESSAGES):
# Wine takes a locale only when it exists, else English. Made once, into the
# system's locale archive (Debian locales; needs root, as installing the
# packages does); a locale that is there already is left as it is.
for lv_locale in de_DE ja_JP ar_EG; do
  if ! locale -a 2>/dev/null | grep -qix "$lv_locale.utf8"; then
    lv_bounded localedef 300 localedef -i "$lv_locale" -f UTF-8 "$lv_locale.UTF-8" >/dev/null 2>&1 \
      || echo "cannot make the locale $lv_locale.UTF-8: the language tests will see English" >&2
  fi
done
lv_wine_start() { lv_bounded wineserver-start 60 wineserver -p >/dev/null 2>&1 || true; }
# Not cut short by the deadline: the run's wineserver must go.
lv_wine_stop() {
  LV_RUN_DEADLINE= lv_bounded wineserver-stop 60 wineserver -k >/dev/null 2>&1 || true
  LV_RUN_DEADLINE= lv_bounded wineserver-wait 60 wineserver -w >/dev/null 2>&1 || true
}
# An X server of our own for the windows (Xvfb, on a free display), up
# within 30 s or not at all: DISPLAY names it. lv_xvfb_stop ends it by its
# process id.
lv_xvfb_start() {
  local number="$LV_BUILD/xvfb-display.$$"
  rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  lv_xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$number" ] && grep -q '^[0-9][0-9]*$' "$number" && break
    kill -0 "$lv_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null; then
    rm -f "$number"
    lv_xvfb_stop
    lv_overtime xvfb-start 30 bound
    return 1
  fi
  export DISPLAY=":$(cat "$number")"
  rm -f "$number"
}
lv_xvfb_stop() {
  [ -n "${lv_xvfb_pid:-}" ] || return 0
  kill "$lv_xvfb_pid" 2>/dev/null || true
  wait "$lv_xvfb_pid" 2>/dev/null || true
  lv_xvfb_pid=
}
# A window manager on the Xvfb display, as a player's desktop has: without
# one, Wine spends about 2 s hiding each window it destroys. Call after the
# X server is up (inside xvfb-run); lv_wm_stop ends it by its process id.
lv_wm_start() {
  local ready="$LV_BUILD/openbox-ready.$$"
  rm -f "$ready"
  openbox --startup "touch $ready" >/dev/null 2>&1 &
  lv_wm_pid=$!
  for _ in $(seq 100); do [ -f "$ready" ] && break; sleep 0.05; done
  rm -f "$ready"
}
lv_wm_stop() {
  [ -n "${lv_wm_pid:-}" ] || return 0
  kill "$lv_wm_pid" 2>/dev/null || true
  wait "$lv_wm_pid" 2>/dev/null || true
  lv_wm_pid=
}
