#!/usr/bin/env bash
# Runs every fuzzer for a bounded time on its seed corpus (seconds per fuzzer: $1, default 20).
# New inputs go to a scratch folder, so the corpora in the repository stay small.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ CC=clang cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBATTLE_FUZZ=ON \
  -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/fuzz --target fuzz_Scene fuzz_Scenario fuzz_Animator fuzz_Prefs
for f in Scene Scenario Animator Prefs; do
  corpus=fuzz/corpus/$(echo "$f" | tr '[:upper:]' '[:lower:]')
  scratch=build/fuzz/corpus-$f
  mkdir -p "$scratch"
  echo "fuzzing $f for ${seconds}s"
  ./build/fuzz/fuzz/fuzz_$f -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$scratch" "$corpus" 2>&1 | tail -n 2
done
echo "fuzzers: no crash, hang or sanitizer report"
