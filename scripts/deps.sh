#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail
pkgs=(cmake make g++ python3 googletest
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
      wine wine64 xvfb xauth openbox
      libvulkan-dev mesa-vulkan-drivers
      python3-pefile imagemagick genisoimage
      python3-pyfribidi libfribidi-bin   # the bidirectional algorithm (tests/bidi_check.py)
      locales   # the locales whose display language the tests give Wine (tests/wine_env.sh)
      fonts-dejavu-core fonts-wqy-microhei   # glyphs for Russian and Arabic, Japanese and Chinese
      clang libclang-rt-14-dev clang-tidy ccache faketime)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# Each within a bound: a stalled mirror ends the install, not the caller's time.
$SUDO timeout --kill-after=30 600 apt-get update -qq
$SUDO timeout --kill-after=30 1200 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
