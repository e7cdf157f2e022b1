#!/usr/bin/env bash
# The shell's figures for the embedded table: lookup, decompression, packing with and without the
# cache. The start of the real window is bench/shell-start.mjs, run beside this one.
set -uo pipefail
cd "$(dirname "$0")/.."
if [[ -x build/native/palvento_resources_bench ]]; then
  build/native/palvento_resources_bench build/web
else
  echo "shell: build/native/palvento_resources_bench is not built"
fi
