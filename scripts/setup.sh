#!/usr/bin/env bash
# Installs what the build needs on Debian 12, only what is missing, without prompts.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/setup.sh   (installs what the build needs on Debian 12, only what is missing)"; exit 0;; esac
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev libglm-dev
          # the window, the display-less shot and the text of the UI
          libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri libstb-dev fonts-dejavu-core xvfb
          # every language's glyphs (kana and CJK), and the build's cut of the fonts to them
          fonts-noto-cjk python3-fonttools
          # the window's sound, and the sound check (a virtual display, numpy for the figures)
          libopenal-dev python3-numpy
          # the sanitizer build of the tests and the fuzzers (libFuzzer comes with clang's runtime)
          clang libclang-rt-14-dev
          # the phone build and its browser test
          emscripten nodejs chromium
          # the gallery's contact sheets (montage) and colour-vision simulations
          imagemagick)
# A nodejs that is not Debian's ships npm itself and conflicts with Debian's npm package.
command -v npm > /dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
