#!/usr/bin/env bash
# Runs a command under a private Xvfb display (the display number is picked by Xvfb itself)
# and stops the display afterwards. Usage: scripts/xvfb-run.sh COMMAND [ARGS...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "xvfb-run: Xvfb is not installed (run scripts/setup.sh)" >&2; exit 1; }
fifo=$(mktemp -u /tmp/palvento-xvfb.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 10 display <"$fifo" || { echo "xvfb-run: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
