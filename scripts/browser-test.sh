#!/usr/bin/env bash
# Builds the phone version and runs its browser test: headless Chromium with a phone's touch
# screen drives the page (playwright-core, no browser download). Writes build/web/phone.png.
set -euo pipefail
case "${1:-}" in (-h|--help) echo "usage: bash scripts/browser-test.sh   (builds the phone version and runs its browser test; writes build/web/phone.png)"; exit 0;; esac
cd "$(dirname "$0")/.."
bash scripts/web.sh > /dev/null
( cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent )
node web/test/phone.test.js build/web
