#!/usr/bin/env bash
# The shell's figures: the embedded table (lookup, decompression, packing with and without the
# cache) and the start of the real window under a private Xvfb display.
set -uo pipefail
cd "$(dirname "$0")/.."
if [[ -x build/native/palvento_resources_bench ]]; then
  build/native/palvento_resources_bench build/web
else
  echo "shell: build/native/palvento_resources_bench is not built"
fi
[[ -x build/palvento ]] && node bench/shell-start.mjs || echo "shell: build/palvento is not built"
