#!/usr/bin/env bash
# Starts the stand-in cloud with its demo shops and opens the desktop window on it.
# Without a display it serves the interface on a local address for a browser instead.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "run: the interface is built in build/web"
if [[ -x build/palvento && -n "${DISPLAY:-}" ]]; then
  exec build/palvento
fi
echo "run: no display here; serving the interface for a browser"
exec node node_modules/vite/bin/vite.js preview --port 5175 --strictPort
