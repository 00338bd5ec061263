#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer (clang) and runs the preferences store's tests, the only
# code that runs on a thread of its own. By hand, not in the test command: it compiles the game
# once more. Extra arguments go to the test program, e.g. --gtest_repeat=20.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/tsan.sh [TEST PROGRAM ARGUMENTS...]   (e.g. --gtest_repeat=20)"; exit 0;; esac
cd "$(dirname "$0")/.."
CXX=clang++ CC=clang cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread > /dev/null
cmake --build build/tsan --target battle_tests
TSAN_OPTIONS=halt_on_error=1 ./build/tsan/battle_tests --gtest_filter='Preferences*:BadStoreTest.*:ControlsTest.*' "$@"
