#!/usr/bin/env bash
# Runs every fuzzer for a bounded time on its seed corpus (seconds per fuzzer: $1, default 20).
# New inputs go to a scratch folder, so the corpora in the repository stay small. Inputs up to
# 1 MiB; the sanitizers stop at their first report, and a failing fuzzer's whole report is shown.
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
  log=build/fuzz/fuzz-$f.log
  if ! ./build/fuzz/fuzz/fuzz_$f -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=0 -artifact_prefix=build/fuzz/ "$scratch" "$corpus" > "$log" 2>&1; then
    cat "$log"
    echo "fuzzer $f failed; the input is in build/fuzz/ (see above)"
    exit 1
  fi
  tail -n 1 "$log"
done
echo "fuzzers: no crash, hang or sanitizer report"
