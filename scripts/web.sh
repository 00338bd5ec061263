#!/usr/bin/env bash
# Builds the phone version with emscripten into build/web, and with "serve [PORT] [--bind ADDRESS]
# [--cert FILE --key FILE]" serves it (default: http://localhost:8080/ only; see tools/serve_web.py
# and the README for opening it on a phone).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/web
echo "web build: build/web/index.html"
if [ "${1:-}" = "serve" ]; then
  shift
  port=8080
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then port=$1; shift; fi
  case "$port" in (*[!0-9]*|'') echo "port must be a number" >&2; exit 2;; esac
  exec python3 tools/serve_web.py build/web --port "$port" "$@"
fi
