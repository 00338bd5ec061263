#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzzers and the phone build's browser test.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/test.sh   (every test: normal build, the sound check, sanitizers, fuzzers, phone build; BATTLE_FUZZ_SECONDS per fuzzer)"; exit 0;; esac
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 tools/make_battle.py --check; python3 tools/make_showcase.py --check  # the committed content is the scripts' output
jobs=$(nproc)
# Both builds keep line tables only (-g1): enough for a sanitizer's or a debugger's stack trace,
# and a fifth of the disk that full debug information takes in the normal build. A machine with
# little disk left failed at the link with -g; the free space is printed so that a log shows it.
df -h . | awk 'NR == 2 { print "disk free before the builds: " $4 }'
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" > /dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$jobs"
# The mix as a phone plays it: a short battle captured through OpenAL Soft's wave output, held to
# its figures (band shares, peak, loudness, the clash over the march).
bash scripts/sound-check.sh --build build/test --out build/sound
# One sanitizer build serves the tests and the fuzzers: clang with ASan, UBSan and the fuzzers'
# coverage hooks, so the game's sources are compiled twice in all (three with the phone build).
# -O1, as the sanitizers' own guides advise: at -O0 the instrumented code is four times the size.
CXX=clang++ CC=clang cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBATTLE_SANITIZE=ON \
  -DBATTLE_FUZZ=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" > /dev/null
cmake --build build/sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --label-exclude python
BATTLE_FUZZ_BUILD=build/sanitize bash scripts/fuzz.sh "${BATTLE_FUZZ_SECONDS:-15}"
bash scripts/wasm-replay.sh
bash scripts/browser-test.sh
