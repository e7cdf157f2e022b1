#!/usr/bin/env bash
# `make test`: every phase, each timed. At the end (also after a failed phase) one line of seconds
# per phase and the ten slowest end-to-end tests. A phase that fails stops the run.
# The interface's checks (type check, i18n, Vitest) need nothing native, so they run beside the
# native build and its tests; their output is shown when they end. End to end comes last.
set -uo pipefail
cd "$(dirname "$0")/.."

before=("install check|step-setup" "web build|step-web")
native=("native build|step-native" "Vitest, stand-in|step-vitest-cloud" "test shells build|step-google step-update" "CTest|step-ctest" "fuzz|step-fuzz")
web=("type check|step-typecheck" "i18n check|step-i18n" "Vitest|step-vitest-local")
last=("end to end|step-e2e")

times=build/e2e-times.jsonl
mkdir -p build
rm -f "$times"
marks=$(mktemp -d)
trap 'rm -rf "$marks"' EXIT
started=$(date +%s.%N)

# Runs a chain of phases in turn, a line each into $marks/<chain>; stops at the first that fails.
chain() {
  local tag=$1; shift
  local p name steps start ok secs
  for p in "$@"; do
    name=${p%%|*}; steps=${p#*|}; start=$(date +%s.%N); ok=1
    for s in $steps; do make --no-print-directory "$s" || { ok=0; break; }; done
    secs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
    if ((ok)); then printf '%-18s %5s s\n' "$name" "$secs" >>"$marks/$tag"
    else printf '%-18s %5s s  FAILED\n' "$name" "$secs" >>"$marks/$tag"; echo "$name" >"$marks/failed-$tag"; return 1; fi
  done
}

ok=1
chain before "${before[@]}" || ok=0
# Beside each other only with cores to spare: on two, the CPU is the limit either way, and tests
# that wait for a page would wait on a compiler.
if ((ok)) && (( $(nproc) >= 4 )); then
  chain web "${web[@]}" >build/test-web-checks.log 2>&1 &
  webpid=$!
  chain native "${native[@]}" || ok=0
  wait "$webpid" || ok=0
  echo "== the interface's checks (run beside the native build)"
  cat build/test-web-checks.log
elif ((ok)); then
  chain native "${native[@]}" && chain web "${web[@]}" || ok=0
fi
((ok)) && { chain last "${last[@]}" || ok=0; }

total=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
echo
echo "== make test: seconds per phase"
cat "$marks"/before "$marks"/native "$marks"/web "$marks"/last 2>/dev/null
printf '%-18s %5s s\n' "total" "$total"
if [[ -s $times ]]; then
  echo "== the ten slowest end-to-end tests"
  node -e '
    const rows = require("fs").readFileSync(process.argv[1], "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
    for (const r of rows.filter((r) => r.nesting === 0).sort((a, b) => b.ms - a.ms).slice(0, 10))
      console.log(`${(r.ms / 1000).toFixed(1).padStart(6)} s  ${r.file}: ${r.name}`);
  ' "$times"
fi
failed=$(cat "$marks"/failed-* 2>/dev/null | paste -sd, -)
if [[ -n $failed ]]; then echo "make test: the $failed phase failed"; exit 1; fi
