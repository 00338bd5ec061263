#!/usr/bin/env bash
# The desktop and the browser build play the same battle: a whole level recorded by the native
# command line replays in the WebAssembly build under node to the same digest, and a level
# recorded there replays natively; a lost level, the gate shattered, and a battle played in the
# window through the following view replay there too.
# Needs the native build (build/test, or $BATTLE_NATIVE) and builds the browser one.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/wasm-replay.sh   (BATTLE_NATIVE: the native battle program, default build/test/battle)"; exit 0;; esac
cd "$(dirname "$0")/.."
native=${BATTLE_NATIVE:-build/test/battle}
if [ ! -x "$native" ]; then
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build/test --target battle
fi
bash scripts/web.sh > /dev/null
wasm="node --no-experimental-fetch build/web/battle_node.js"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native" play --headless --levels 1 --seed 7 --record "$work/native.json" --prefs "$work/p1" > /dev/null
$wasm scenario "$work/native.json" --out "$work/native-in-wasm.json" --prefs "$work/p2"
$wasm play --headless --levels 1 --seed 11 --record "$work/wasm.json" --prefs "$work/p3" > /dev/null
"$native" scenario "$work/wasm.json" --out "$work/wasm-in-native.json" --prefs "$work/p4"
# A lost level too: the gate's shatter throws its pieces from the seeded random numbers.
"$native" play --headless --levels 1 --seed 7 --no-bot --record "$work/lost.json" --prefs "$work/p5" > /dev/null
$wasm scenario "$work/lost.json" --out "$work/lost-in-wasm.json" --prefs "$work/p6"
# And a battle played through the screen: the bot's fingers land through the view that follows
# the fight, so the view must be worked out to the same bits on both.
xvfb-run -a -s "-screen 0 1080x1920x24" "$native" --prefs "$work/p7" window --bot --tap --frames 1500 --width 540 \
  --height 960 --record "$work/window.json" > /dev/null 2>&1
$wasm scenario "$work/window.json" --out "$work/window-in-wasm.json" --prefs "$work/p8"
echo "native and WebAssembly replays agree ($(grep -o '"digest":"[0-9a-f]*"' "$work/native.json" | tail -1), $(grep -o '"digest":"[0-9a-f]*"' "$work/wasm.json" | tail -1))"
