#!/usr/bin/env bash
# Starts the stand-in cloud with its demo shops and opens the desktop window on it.
# Without a display it says so and serves the interface on a local address for a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

# The interface was built against this API base (the Makefile passes it to both halves).
base=${PALVENTO_API_BASE:-${VITE_API_BASE:-http://127.0.0.1:8787/api/v1}}
port=8787
if [[ $base =~ ^http://127\.0\.0\.1:([0-9]+)/ ]]; then port=${BASH_REMATCH[1]}; fi

cloud=""
cleanup() { [[ -n $cloud ]] && kill "$cloud" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [[ -x build/devcloud ]]; then
  seed=()
  [[ -f devcloud/seed/demo.json ]] && seed=(--seed devcloud/seed/demo.json)
  # A data file keeps the demo shops' bills between runs; one-time sign-in codes show on this console.
  build/devcloud --port "$port" --data build/devcloud-demo.sqlite --print-codes "${seed[@]}" &
  cloud=$!
  for _ in $(seq 50); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$cloud" 2>/dev/null || { echo "run: the stand-in cloud did not start" >&2; exit 1; }
    sleep 0.1
  done
else
  echo "run: build/devcloud is not built; the interface will find no cloud at $base"
fi

if [[ -x build/palvento && -n "${DISPLAY:-}" ]]; then
  echo "run: opening the Palvento window (close it to stop)"
  status=0
  build/palvento || status=$?
  exit "$status"
fi
echo "run: no display here (DISPLAY is not set); serving the interface for a browser instead"
echo "run: open http://127.0.0.1:5175/ in a browser on this computer"
node node_modules/vite/bin/vite.js preview --port 5175 --strictPort --host 127.0.0.1 --bypass-lock
