#!/usr/bin/env bash
# Builds the game and runs it. Without a display it plays headless and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/release --target battle
# Extra arguments go to `battle play` (e.g. --levels 5 --seed 3 --no-bot).
./build/release/battle play --levels 3 "$@"
