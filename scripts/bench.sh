#!/usr/bin/env bash
# Runs every benchmark under bench/ and prints its figures. Benchmarks are never part of `make test`.
set -uo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
found=0
for b in bench/*.sh bench/*.mjs; do
  found=1
  echo "== $b"
  case $b in
    *.sh) bash "$b" ;;
    *.mjs) node "$b" ;;
  esac || echo "bench: $b failed"
done
((found)) || echo "bench: no benchmarks yet"
