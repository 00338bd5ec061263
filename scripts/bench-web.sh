#!/usr/bin/env bash
# The battle frame in WebAssembly under node beside the same frame natively: builds the frame
# timer both ways (build/bench and build/web), runs each ROUNDS times in turn, prints the best
# milliseconds per frame of each (processor time of the process, and wall clock), their ratios,
# and whether the two battles were the same (digest).
#   bash scripts/bench-web.sh [UNITS] [FRAMES] [ROUNDS] [STORE] [START]   (defaults 1000 200 5 disk cold)
# STORE "memory" keeps the preferences file in memory in both builds, so the ratio is the
# battle's alone (the phone page stores in the browser, not in files; see bench/FrameTimer.cpp).
# "shipped" is each build's store as it ships: the desktop's on disk, written on its thread, and
# the page's, written between frames (its writes are timed apart and shown as "store").
# START "warm" plays the stretch once untimed before the timed one, in the same process; "home"
# plays the page's warm-up battle first (what the page does behind its loading text).
# The page's first seconds: BATTLE_WEB_TIERING=1 bash scripts/bench-web.sh 1000 300 5 shipped home
# (300 frames: 5 seconds at 60 a second, node compiling as a browser does).
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/bench-web.sh [UNITS] [FRAMES] [ROUNDS] [STORE] [START]   (defaults 1000 200 5 disk cold; STORE disk, memory or shipped, START cold, warm or home)"; exit 0;; esac
cd "$(dirname "$0")/.."
units=${1:-1000}; frames=${2:-200}; rounds=${3:-5}; store=${4:-disk}; start=${5:-cold}
case "$store" in (disk|memory) nativeStore=$store; webStore=$store;; (shipped) nativeStore=disk; webStore=page;;
  (*) echo "bench-web.sh: STORE must be disk, memory or shipped, not '$store'" >&2; exit 2;; esac
case "$start" in (cold|warm|home) ;; (*) echo "bench-web.sh: START must be cold, warm or home, not '$start'" >&2; exit 2;; esac
export NODE_PATH=/usr/share/nodejs
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_BENCH=ON -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/bench --target battle_frame_timer > /dev/null
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/web --target battle_frame_timer > /dev/null
# Node, like a browser, compiles each function on its first call, first with its quick baseline
# compiler, and moves hot code to its optimising one while it runs: a 200-frame stretch is over
# before that is done, where a battle of minutes is not, and the stretch would pay for compiling
# every function it is the first to call. By default the whole module is compiled optimised
# before the run (what a phone runs after the first seconds of play); BATTLE_WEB_TIERING=1 keeps
# node's default.
tiering=(--no-liftoff --no-wasm-lazy-compilation)
if [ "${BATTLE_WEB_TIERING:-0}" = 1 ]; then tiering=(); fi
pin=()
if command -v taskset > /dev/null; then pin=(taskset -c 0); fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$rounds"); do
  echo "native $("${pin[@]}" ./build/bench/bench/battle_frame_timer "$units" "$frames" "$nativeStore" "$start")" >> "$out"
  echo "wasm $(cd build/web && "${pin[@]}" node "${tiering[@]}" --no-experimental-fetch battle_frame_timer.js "$units" "$frames" "$webStore" "$start")" >> "$out"
done
python3 - "$out" <<'PY'
import json, sys
best, wall, digests, scans, store, warm = {}, {}, {}, {}, {}, {}
for line in open(sys.argv[1]):
    kind, text = line.split(" ", 1)
    r = json.loads(text)
    best[kind] = min(best.get(kind, float("inf")), r["cpuMsPerFrame"])
    wall[kind] = min(wall.get(kind, float("inf")), r["msPerFrame"])
    digests.setdefault(kind, set()).add(r["digest"])
    scans[kind] = r["scan"]
    store[kind] = min(store.get(kind, float("inf")), r.get("storeMsPerFrame", 0))
    warm[kind] = min(warm.get(kind, float("inf")), r.get("warmUpMs", 0))
for kind in ("native", "wasm"):
    print(f"{kind:7} {best[kind]:.3f} ms per frame processor, {wall[kind]:.3f} wall (best of each), scan {scans[kind]}, "
          f"digest {' '.join(f'{d:.0f}' for d in digests[kind])}"
          + (f", store between frames {store[kind]:.3f} ms per frame" if store[kind] else "")
          + (f", warm-up {warm[kind]:.0f} ms" if warm[kind] else ""))
print(f"wasm / native: {best['wasm'] / best['native']:.2f} processor, {wall['wasm'] / wall['native']:.2f} wall")
same = digests["native"] == digests["wasm"] and len(digests["native"]) == 1
print("same battle: " + ("yes" if same else "NO"))
sys.exit(0 if same else 1)
PY
