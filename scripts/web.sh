#!/usr/bin/env bash
# Builds the phone version with emscripten into build/web, and with "serve [PORT]" serves it on
# all interfaces (default port 8080) so a phone on the same network can open http://<this-machine>:PORT/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/web
echo "web build: build/web/index.html"
if [ "${1:-}" = "serve" ]; then
  port=${2:-8080}
  case "$port" in (*[!0-9]*|'') echo "port must be a number" >&2; exit 2;; esac
  echo "serving on http://0.0.0.0:$port/ (Ctrl-C stops)"
  cd build/web && exec python3 -m http.server "$port" --bind 0.0.0.0
fi
