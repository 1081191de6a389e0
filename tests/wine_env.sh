# Sourced by the test and demo scripts: a private Wine prefix inside the
# build tree, made once, and a wineserver of our own for the run.
# Needs LV_BUILD (the mingw build folder).
export WINEPREFIX="$LV_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix (once)..."
  wineboot -i >"$LV_BUILD/wineboot.log" 2>&1 || true
  wineserver -w
fi
lv_wine_start() { wineserver -p >/dev/null 2>&1 || true; }
lv_wine_stop() { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
