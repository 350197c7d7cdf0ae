#!/usr/bin/env bash
# Instructions per call of one function, in one benchmark of qov_bench, counted by callgrind:
# the function's inclusive count divided by the number of times it was called. Unlike the
# timings, the count does not depend on what else the machine is doing.
#
#   bench/callgrind_per_call.sh <benchmark filter> <function> [min time in seconds]
#
#   bench/callgrind_per_call.sh '^GetPropertiesAtt$' 'QOVTPSUSMToolbox::GetPropertiesAtt'
#   bench/callgrind_per_call.sh '^GetPropertiesAttBaseline$' 'GetPropertiesAttBare'
#
# QOV_BENCH names the program (default build/bench/bin/qov_bench).
set -euo pipefail

if (($# < 2)); then
  sed -n '2,11p' "$0"
  exit 2
fi
bench=${QOV_BENCH:-build/bench/bin/qov_bench}
out=$(mktemp /tmp/qov-callgrind-XXXXXX)
trap 'rm -f "$out"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$out" "--toggle-collect=*$2(*" \
  "$bench" --benchmark_filter="$1" --benchmark_min_time="${3:-0.5}" >/dev/null 2>&1

# In the caller tree, the lines "<cost> (<share>) < <caller> (<n>x)" before the line
# "<cost> (<share>) * <function>" give the cost from each caller and the number of calls.
callgrind_annotate --tree=caller --auto=no "$out" | awk -v fn="$2" '
  found { next }
  /^$/ { cost = 0; calls = 0; next }
  / < / {
    c = $1; gsub(",", "", c); cost += c
    if (match($0, /\(([0-9,]+)x\)/)) { n = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", n); calls += n }
    next
  }
  / \* / && index($0, fn "(") && calls > 0 {
    printf "%s: %d calls, %.0f instructions per call\n", fn, calls, cost / calls
    found = 1
  }
  END { if (!found) { print "no call of " fn " was counted" > "/dev/stderr"; exit 1 } }'
