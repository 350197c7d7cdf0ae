#!/usr/bin/env bash
# Instructions per iteration of one benchmark of qov_bench, counted by callgrind over the timed
# loop only (the benchmarks open a CountedLoop before it). Each iteration makes one call of the
# operation, or of its baseline. Unlike the timings, the count does not depend on what else the
# machine is doing.
#
#   bench/callgrind_per_iteration.sh <benchmark filter> [min time in seconds]
#
#   bench/callgrind_per_iteration.sh '^GetPropertiesAtt$'
#   bench/callgrind_per_iteration.sh '^GrabRepRefBaseline/1000$'
#
# The filter must select one benchmark. QOV_BENCH names the program (default
# build/bench/bin/qov_bench).
set -euo pipefail

if (($# < 1)); then
  sed -n '2,13p' "$0"
  exit 2
fi
bench=${QOV_BENCH:-build/bench/bin/qov_bench}
log=$(mktemp /tmp/qov-callgrind-XXXXXX)
trap 'rm -f "$log" "$log.out"' EXIT

valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$log.out" \
  "$bench" --benchmark_filter="$1" --benchmark_min_time="${2:-0.5}" --benchmark_format=json \
  >"$log" 2>&1

# The benchmark reports the iterations counted (counted_iterations); callgrind's summary gives
# the instructions collected over them.
awk '
  / Collected : / { instructions = $NF }
  /"name":/ { name = $2; gsub(/[",]/, "", name) }
  /"counted_iterations":/ { iterations = $2 + 0 }
  END {
    if (iterations == 0) { print "no counted benchmark ran" > "/dev/stderr"; exit 1 }
    printf "%s: %d iterations, %.0f instructions per iteration\n", name, iterations,
           instructions / iterations
  }' "$log"
