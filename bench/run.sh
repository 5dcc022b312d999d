#!/bin/sh
# Runs every benchmark program of a build folder with JSON results, then prints the one table
# of bench_table. The programs run in a scratch folder, since the sessions write their files
# into the current one. Usage: bench/run.sh [BUILD]   (what `make bench` calls)
set -e
build=$(cd "${1:-build}" && pwd)
results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results/work"
cd "$results/work"
for program in "$build"/bench/*_bench; do
  name=$(basename "$program")
  echo "running $name" >&2
  "$program" --benchmark_format=json --benchmark_out_format=json --benchmark_out="$results/$name.json" \
    >/dev/null 2>"$results/$name.log" || echo "$name failed; see $results/$name.log" >&2
done
"$build/bench/bench_table" "$results"/*.json
