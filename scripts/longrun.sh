#!/usr/bin/env bash
# The long run: the automatic player plays 200 levels in a row headless (Release build). Fails on
# a crash, on a stuck level (reported with its holdouts) or when the peak memory after the 200th
# level is above that after the 20th by more than a small margin.
#   scripts/longrun.sh [levels] [seed]
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/longrun.sh [LEVELS] [SEED]   (defaults 200 1)"; exit 0;; esac
cd "$(dirname "$0")/.."
levels=${1:-200}
seed=${2:-1}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_BENCH=ON -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/bench --target battle > /dev/null
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
peak() { /usr/bin/time -f %M ./build/bench/battle play --headless --levels "$1" --seed "$seed" --prefs "$prefs" "${@:2}" 2>&1 >/dev/null | tail -1; }
rm -rf "$prefs"/*; short=$(peak 20)
rm -rf "$prefs"/*
start=$(date +%s)
/usr/bin/time -f "peak %M KiB" -o "$prefs/time.txt" ./build/bench/battle play --headless --levels "$levels" --seed "$seed" \
  --prefs "$prefs" > "$prefs/play.txt" || { grep -E "stuck|still standing" "$prefs/play.txt" || true; tail -3 "$prefs/play.txt"; exit 1; }
long=$(grep -o '[0-9]*' "$prefs/time.txt" | head -1)
tail -1 "$prefs/play.txt"
echo "$levels levels in $(( $(date +%s) - start )) s; peak memory ${short} KiB after 20 levels, ${long} KiB after $levels"
if (( long > short + short / 20 )); then echo "memory grew"; exit 1; fi
