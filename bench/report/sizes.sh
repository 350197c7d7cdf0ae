#!/bin/sh
# The run report's size on a product of 10^5 annotations with 10 scenes and on the real model,
# against their limits, and what writing the report adds to the large product's run.
#
#   bench/report/sizes.sh [QOVSCENE] [MODELS_DIR]
#
# QOVSCENE: the program (default build/default/bin/qovscene); MODELS_DIR: where the real model
# is (default $QOV_MODELS_DIR, else ../shared/models beside the source tree).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
qovscene=${1:-$here/build/default/bin/qovscene}
models=${2:-${QOV_MODELS_DIR:-$here/../shared/models}}
model=$models/nist_ctc_02_asme1_ap203.stp
runs=3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The size of a file in bytes, and whether it is within the limit.
check() {
  size=$(wc -c <"$1")
  if [ "$size" -le "$3" ]; then verdict=within; else verdict=OVER; fi
  printf '%-44s %10d bytes  limit %10d  %s\n' "$2" "$size" "$3" "$verdict"
}

# The shortest wall-clock time in seconds of $runs runs of a command.
fastest() {
  best=
  i=0
  while [ $i -lt $runs ]; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    i=$((i + 1))
  done
  echo "$best"
}

"$qovscene" --generate=100000 --scenes=10 >"$work/product.json"
"$qovscene" --quiet --report="$work/product.html" "$work/product.json" >/dev/null
check "$work/product.html" "10^5 annotations, 10 scenes" 20000000
if [ -f "$model" ]; then
  "$qovscene" --quiet --report="$work/model.html" "$model" >/dev/null
  check "$work/model.html" "$(basename "$model")" 200000
else
  echo "no model at $model: its report is not measured"
fi

plain=$(fastest "$qovscene" --quiet "$work/product.json")
reported=$(fastest "$qovscene" --quiet --report="$work/product.html" "$work/product.json")
printf '10^5 annotations, 10 scenes: run %.2f s, with the report %.2f s (fastest of %d)\n' \
  "$plain" "$reported" "$runs"
