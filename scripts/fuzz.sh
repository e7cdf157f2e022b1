#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own folder and runs each for a few seconds from
# its committed seeds (fuzz/corpus/<target>). New inputs go to a scratch copy, never into the
# seeds; a crash or sanitizer report fails, and its input is kept under the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build/fuzz}
seconds=${FUZZ_SECONDS:-5}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
targets=(bridge loopback args resources minisign)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { grep -E 'error|Error' "$build.build.log" | head -40; exit 1; }

# The targets run side by side, each for its own few seconds.
pids=()
for t in "${targets[@]}"; do
  work="$build/work/$t"
  mkdir -p "$work" "$build/crashes"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$build/crashes/$t-" "$work" "fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: ok ($(grep -Eo 'Done [0-9]+ runs' "$build/$t.log" | head -1 | cut -d' ' -f2) runs)"
  else
    echo "fuzz $t: FAILED"; tail -n 40 "$build/$t.log"; failed+=("$t")
  fi
done
((${#failed[@]} == 0)) || { echo "fuzz: crashes in ${failed[*]}; inputs in $build/crashes/"; exit 1; }
