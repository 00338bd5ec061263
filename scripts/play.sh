#!/usr/bin/env bash
# Builds the game and runs it: in a window when a display is present, else headless, printing
# what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/release --target battle
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ./build/release/battle window; then exit 0; fi
./build/release/battle scenario assets/scenarios/demo.json --summary --out build/release/demo-report.json
echo "full JSON report: build/release/demo-report.json"
