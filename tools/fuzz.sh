#!/usr/bin/env bash
# Builds the fuzz target (cmake --workflow --preset fuzz) and runs it for a while, 60 seconds
# unless told otherwise:
#   bash tools/fuzz.sh [seconds]
# The run starts from the seed corpus in tests/fuzz/corpus and writes what it finds into a
# scratch corpus under build/fuzz/, never into the tracked tree; a crashing input is kept in
# build/fuzz/artifacts/. The fuzzer's log goes to build/fuzz/fuzz.log; this script prints the
# figures (executions, coverage, corpus, the runs in which the planned allocation fault fired)
# and, on a failure, the end of the log.
#
# To fold what a run found back into the seed corpus (reviewed like any change):
#   build/fuzz/bin/fuzz_random_scenarios -merge=1 tests/fuzz/corpus build/fuzz/corpus
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-60}"
seeds=tests/fuzz/corpus
scratch=build/fuzz/corpus
artifacts=build/fuzz/artifacts
log=build/fuzz/fuzz.log

cmake --workflow --preset fuzz

rm -rf "$scratch" "$artifacts"
mkdir -p "$scratch" "$artifacts"
echo "fuzzing for ${seconds} s from $(find "$seeds" -type f | wc -l) seed inputs"

# New inputs go to the first corpus folder named, the scratch one; the seeds are only read.
status=0
build/fuzz/bin/fuzz_random_scenarios "$scratch" "$seeds" \
  -max_total_time="$seconds" -max_len=512 -len_control=0 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

if ((status != 0)); then
  echo "the fuzzer stopped with status ${status}; the end of ${log}:"
  tail -n 80 "$log"
  exit 1
fi

grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log"
grep -E '^stat::' "$log" | grep -v '^stat::runs_with_an_allocation_fault_fired:'
allocation=$(sed -n 's/^stat::runs_with_an_allocation_fault_fired: //p' "$log" | tail -n 1)
echo "runs with an allocation fault fired: ${allocation:-not reported}"
echo "corpus: $(find "$scratch" -type f | wc -l) new inputs beside the seeds"

if [[ -n "$(git status --porcelain -- "$seeds")" ]]; then
  echo "the run changed the tracked seed corpus" >&2
  exit 1
fi
