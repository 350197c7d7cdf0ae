#!/usr/bin/env bash
# Builds the fuzz targets (cmake --workflow --preset fuzz) and runs each for a while, one after
# the other, 60 seconds each unless told otherwise:
#   bash tools/fuzz.sh [seconds]
#   fuzz_random_scenarios  the module and the stand-in host over random structures, from the
#                          seeds in tests/fuzz/corpus
#   fuzz_scenario_file     the scene runner's reader and checks over scenario files, from the
#                          seeds in tests/fuzz/scenario_file_corpus (with a dictionary of the
#                          format's words)
#   fuzz_step_import       the runner's own part of the STEP import (the pass over the text
#                          before the library reads it, the mapping of a model onto a
#                          scenario), from the seeds in tests/fuzz/step_corpus
# A run writes what it finds into a scratch corpus under build/fuzz/<target>/, never into the
# tracked tree; a crashing input is kept in build/fuzz/<target>/artifacts/. The fuzzer's log
# goes to build/fuzz/<target>.log; this script prints each target's figures (executions,
# coverage, corpus, the runs in which the planned allocation fault fired, where the target
# counts them) and, on a failure, the end of the log.
#
# To fold what a run found back into a seed corpus (reviewed like any change):
#   build/fuzz/bin/fuzz_random_scenarios -merge=1 tests/fuzz/corpus build/fuzz/fuzz_random_scenarios/corpus
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-60}"

cmake --workflow --preset fuzz

# fuzz TARGET SEEDS MAX_LEN [fuzzer option...]
fuzz() {
  local target="$1" seeds="$2" max_len="$3"
  shift 3
  local scratch="build/fuzz/${target}/corpus"
  local artifacts="build/fuzz/${target}/artifacts"
  local log="build/fuzz/${target}.log"
  rm -rf "$scratch" "$artifacts"
  mkdir -p "$scratch" "$artifacts"
  echo "${target}: fuzzing for ${seconds} s from $(find "$seeds" -type f | wc -l) seed inputs"

  # New inputs go to the first corpus folder named, the scratch one; the seeds are only read.
  local status=0
  "build/fuzz/bin/${target}" "$scratch" "$seeds" \
    -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" >"$log" 2>&1 || status=$?

  if ((status != 0)); then
    echo "${target}: the fuzzer stopped with status ${status}; the end of ${log}:"
    tail -n 80 "$log"
    exit 1
  fi

  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log"
  grep -E '^stat::' "$log" | grep -v '^stat::runs_with_an_allocation_fault_fired:' || true
  local allocation
  allocation=$(sed -n 's/^stat::runs_with_an_allocation_fault_fired: //p' "$log" | tail -n 1)
  if [[ -n "$allocation" ]]; then
    echo "runs with an allocation fault fired: ${allocation}"
  fi
  echo "corpus: $(find "$scratch" -type f | wc -l) new inputs beside the seeds"

  if [[ -n "$(git status --porcelain -- "$seeds")" ]]; then
    echo "the run changed the tracked seed corpus ${seeds}" >&2
    exit 1
  fi
}

fuzz fuzz_random_scenarios tests/fuzz/corpus 512
# A scenario file needs room: the largest seed, the built-in scenario, is about 1.8 KB.
fuzz fuzz_scenario_file tests/fuzz/scenario_file_corpus 4096 -dict=tests/fuzz/scenario_file.dict
# The seeds are the project's STEP texts, of up to 6 KB.
fuzz fuzz_step_import tests/fuzz/step_corpus 8192
