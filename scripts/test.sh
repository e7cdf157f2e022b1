#!/usr/bin/env bash
# `make test`: every phase in turn, each timed. At the end (also after a failed phase) one line of
# seconds per phase and the ten slowest end-to-end tests. The first phase that fails stops the run.
set -uo pipefail
cd "$(dirname "$0")/.."

phases=(
  "install check|step-setup"
  "web build|step-web"
  "native build|step-native"
  "test shells build|step-google step-update"
  "type check|step-typecheck"
  "i18n check|step-i18n"
  "CTest|step-ctest"
  "fuzz|step-fuzz"
  "Vitest|step-vitest"
  "end to end|step-e2e"
)

times=build/e2e-times.jsonl
mkdir -p build
rm -f "$times"
lines=()
failed=""
total=0
for p in "${phases[@]}"; do
  name=${p%%|*}
  steps=${p#*|}
  start=$(date +%s.%N)
  ok=1
  for s in $steps; do make --no-print-directory "$s" || { ok=0; break; }; done
  secs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  total=$((total + secs))
  if ((ok)); then lines+=("$(printf '%-18s %5s s' "$name" "$secs")")
  else lines+=("$(printf '%-18s %5s s  FAILED' "$name" "$secs")"); failed=$name; break; fi
done

echo
echo "== make test: seconds per phase"
printf '%s\n' "${lines[@]}"
printf '%-18s %5s s\n' "total" "$total"
if [[ -s $times ]]; then
  echo "== the ten slowest end-to-end tests"
  node -e '
    const rows = require("fs").readFileSync(process.argv[1], "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
    for (const r of rows.filter((r) => r.nesting === 0).sort((a, b) => b.ms - a.ms).slice(0, 10))
      console.log(`${(r.ms / 1000).toFixed(1).padStart(6)} s  ${r.file}: ${r.name}`);
  ' "$times"
fi
if [[ -n $failed ]]; then echo "make test: the $failed phase failed"; exit 1; fi
