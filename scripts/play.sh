#!/usr/bin/env bash
# Builds the game and runs it: in a window when a display is present, else headless, printing
# what happened.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/play.sh [BATTLE PLAY ARGUMENTS...]   (e.g. --levels 5 --seed 3 --no-bot, --headless)"; exit 0;; esac
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/release --target battle
# With a display `battle play` opens the window; without one it plays headless with the automatic
# player. Extra arguments go to `battle play` (e.g. --levels 5 --seed 3 --no-bot, --headless).
./build/release/battle play --levels 3 "$@"
