#!/usr/bin/env bash
# Serves the game's browser page on this machine:
#
#   scripts/web-serve.sh [BUILD_DIR] [PORT]   (defaults: build-web, 8000)
#
# then open http://localhost:PORT/ . The page is static files (index.html,
# index.js, index.wasm, index.data, built by scripts/web-build.sh); Python's
# own server gives .wasm its type, application/wasm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page="${1:-$root/build-web}/game/bin"
port=${2:-8000}
[ -f "$page/index.html" ] || { echo "$0: no page in $page: run scripts/web-build.sh first" >&2; exit 1; }
echo "Serving $page at http://localhost:$port/ (Ctrl+C stops)"
cd "$page"
exec python3 -m http.server "$port" --bind 127.0.0.1
