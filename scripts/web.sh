#!/usr/bin/env bash
# Builds the phone version with emscripten into build/web, and with "serve [PORT] [--bind ADDRESS]
# [--cert FILE --key FILE] [--timeout SECONDS]" serves it (default: http://localhost:8080/ only;
# see tools/serve_web.py and the README for opening it on a phone).
set -euo pipefail
usage="usage: bash scripts/web.sh [serve [PORT] [--bind ADDRESS] [--cert FILE --key FILE] [--timeout SECONDS]]   (builds build/web; serve --help: the server's options)"
case "${1:-}" in
  (-h|--help) echo "$usage"; exit 0;;
  (''|serve) ;;
  (*) echo "web.sh: unknown argument '$1' (see --help)" >&2; exit 2;;
esac
cd "$(dirname "$0")/.."
# What follows "serve" is checked before the build, which takes minutes.
serve=()
if [ "${1:-}" = "serve" ]; then
  shift
  for a in "$@"; do
    case "$a" in (-h|--help) exec python3 tools/serve_web.py --help;; esac
  done
  port=8080
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then port=$1; shift; fi
  case "$port" in (*[!0-9]*|'') echo "web.sh: the port must be a number, not '$port'" >&2; exit 2;; esac
  serve=(python3 tools/serve_web.py build/web --port "$port" "$@")
fi
bash scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/web
echo "web build: build/web/index.html"
if ((${#serve[@]})); then exec "${serve[@]}"; fi
