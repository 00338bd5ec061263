#!/usr/bin/env bash
# Runs every fuzzer for a bounded time on its seed corpus (seconds per fuzzer: $1, default 20).
# New inputs go to a scratch folder, so the corpora in the repository stay small. Inputs up to
# 1 MiB; the sanitizers stop at their first report, and a failing fuzzer's whole report is shown.
# The fuzzers build in build/fuzz, or in the clang build that $BATTLE_FUZZ_BUILD names (configured
# with -DBATTLE_FUZZ=ON; the test command passes its sanitizer build, so nothing is compiled twice).
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/fuzz.sh [SECONDS]   (per fuzzer, default 20; BATTLE_FUZZ_BUILD names a configured build to use)"; exit 0;; esac
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${BATTLE_FUZZ_BUILD:-build/fuzz}
if [ -z "${BATTLE_FUZZ_BUILD:-}" ]; then
  CXX=clang++ CC=clang cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBATTLE_FUZZ=ON \
    -DBATTLE_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target fuzz_Scene fuzz_Scenario fuzz_Animator fuzz_Prefs
for f in Scene Scenario Animator Prefs; do
  corpus=fuzz/corpus/$(echo "$f" | tr '[:upper:]' '[:lower:]')
  scratch=$build/corpus-$f
  mkdir -p "$scratch"
  echo "fuzzing $f for ${seconds}s"
  log=$build/fuzz-$f.log
  if ! "./$build/fuzz/fuzz_$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=0 -artifact_prefix="$build/" "$scratch" "$corpus" > "$log" 2>&1; then
    cat "$log"
    echo "fuzzer $f failed; the input is in $build/ (see above)"
    exit 1
  fi
  tail -n 1 "$log"
done
echo "fuzzers: no crash, hang or sanitizer report"
