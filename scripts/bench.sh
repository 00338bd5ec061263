#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them on one core. Extra arguments go to the
# benchmark program, e.g.  scripts/bench.sh --benchmark_filter='BattleFrame'
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/bench.sh [BENCHMARK ARGUMENTS...]   (e.g. --benchmark_filter=BattleFrame)"; exit 0;; esac
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_BENCH=ON -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/bench --target battle_bench
pin=()
if command -v taskset > /dev/null; then pin=(taskset -c 0); fi
"${pin[@]}" ./build/bench/bench/battle_bench "$@"
