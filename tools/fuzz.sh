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
#   fuzz_step_read         the whole STEP import of a text, the library's read in it, from the
#                          seeds in tests/fuzz/step_read_corpus (with a dictionary of the words
#                          the import reads), in the fuzzer's fork mode (below)
# A run writes what it finds into a scratch corpus under build/fuzz/<target>/, never into the
# tracked tree; a crashing input is kept in build/fuzz/<target>/artifacts/. The fuzzer's log
# goes to build/fuzz/<target>.log; this script prints each target's figures (executions,
# coverage, corpus, the runs in which the planned allocation fault fired, where the target
# counts them) and, on a failure, the end of the log.
#
# The library's read can crash, hang or run out of memory on a text it cannot read, and that is
# not ours to fix: fuzz_step_read runs in two processes at a time, restarted as they die, and a
# death does not end the run. Each input it left (a crash, a leak, a timeout, running out of
# memory) is then sorted by the phase of the import it died in, as its death kept it or, where
# none did, as a rerun of it alone shows. One in the library's read whose rerun's report begins
# in an Open CASCADE library (past the sanitizers and the system's libraries) is the library's and
# goes to build/fuzz/fuzz_step_read/library/; any other is ours, goes to
# build/fuzz/fuzz_step_read/ours/ with its report, and fails the run. A timeout or a lack of
# memory that does not recur alone is listed, not counted.
#
# To fold what a run found back into a seed corpus (reviewed like any change):
#   build/fuzz/bin/fuzz_random_scenarios -merge=1 tests/fuzz/corpus build/fuzz/fuzz_random_scenarios/corpus
# fuzz_step_read's seeds stay small (under about 60 files and 300 KB): merge its seeds and a run's
# corpus into an empty folder with -set_cover_merge=1 -merge_control_file=FILE, and take from the
# features that FILE lists for each input those inputs that add the most for their size.
# fuzz_scenario_file's seeds took, from a ten-minute run, the 300 smallest of the inputs that a
# -set_cover_merge=1 kept, merged with -merge=1 into its seeds (29 KB in all).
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

# The phases that the deaths in the folder DEATHS kept, by the SHA-1 of their input (as the
# fuzzer names the input it keeps). A death keeps its phase on the first line, the input after it.
declare -A death_phase=()
index_deaths() {
  local death phase sum
  for death in "$1"/died-*; do
    [[ -f "$death" ]] || continue
    phase=$(head -n 1 "$death")
    sum=$(tail -c +"$((${#phase} + 2))" "$death" | sha1sum | cut -d ' ' -f 1)
    death_phase["$sum"]="$phase"
  done
}

# Reruns ARTIFACT alone, each phase written as it begins and each frame of a stack with its
# module, into LOG; true when it ran through.
rerun() {
  FUZZ_STEP_READ_PHASES=1 ASAN_OPTIONS='stack_trace_format="    #%n %m %f"' \
    timeout 120 build/fuzz/bin/fuzz_step_read -timeout=10 -rss_limit_mb=2048 "$1" >"$2" 2>&1
}

# The phase of the import in which ARTIFACT died: the one its death kept (index_deaths), else the
# one a rerun of it alone stops in (its log in RERUN_LOG), else "did not recur alone".
phase_of() {
  local artifact="$1" rerun_log="$2" sum
  sum=$(sha1sum "$artifact" | cut -d ' ' -f 1)
  if [[ -n "${death_phase[$sum]:-}" ]]; then
    echo "${death_phase[$sum]}"
    return
  fi
  if rerun "$artifact" "$rerun_log"; then
    echo "did not recur alone"
    return
  fi
  local phase
  phase=$(sed -n 's/^fuzz_step_read: died in phase: //p' "$rerun_log" | tail -n 1)
  [[ -n "$phase" ]] || phase=$(sed -n 's/^fuzz_step_read: phase: //p' "$rerun_log" | tail -n 1)
  echo "${phase:-unknown}"
}

# Whose code a death in the library's read was in, from the log of its rerun: "ours" for a report
# of undefined behaviour (only our code is built to report it), else by the first frame of the
# first stack past the sanitizers, the fuzzer, the target's own handler and the system's
# libraries: "library" in an Open CASCADE library, "ours" anywhere else (the runner's keeper of
# the reader's messages, say, or its reading of the reader's reasons), "" without a stack.
code_of() {
  if grep -q 'runtime error:' "$1"; then
    echo ours
    return
  fi
  awk '
    $1 ~ /^#[0-9]+$/ && $2 ~ /^\// && NF >= 3 {
      module = $2
      function_name = $3
      if (function_name ~ /^(_?__interceptor_|__asan|__sanitizer|__ubsan|__lsan)/) next
      if (function_name ~ /^fuzzer::|OnAbort|SayPhase/) next
      if (module ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^\/]*)\.so/) next
      print (module ~ /\/libTK[^\/]*\.so/) ? "library" : "ours"
      exit
    }
  ' "$1"
}

# fuzz_step_read in fork mode, its finds sorted into the library's read and ours.
fuzz_apart() {
  local target=fuzz_step_read seeds=tests/fuzz/step_read_corpus
  local dir="build/fuzz/${target}"
  local scratch="${dir}/corpus" artifacts="${dir}/artifacts" deaths="${dir}/deaths"
  local library="${dir}/library" ours="${dir}/ours" reruns="${dir}/reruns"
  local log="build/fuzz/${target}.log"
  rm -rf "$scratch" "$artifacts" "$deaths" "$library" "$ours" "$reruns"
  mkdir -p "$scratch" "$artifacts" "$deaths" "$library" "$ours" "$reruns"
  echo "${target}: fuzzing for ${seconds} s in fork mode (2 processes) from" \
    "$(find "$seeds" -type f | wc -l) seed inputs; a crash, a timeout or a lack of memory ends" \
    "one process, not the run"

  # The fork mode's own status is that of its last process, so the log says whether it ran.
  local status=0
  FUZZ_STEP_READ_DEATHS="$deaths" "build/fuzz/bin/${target}" "$scratch" "$seeds" \
    -fork=2 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -max_len=16384 -len_control=0 -dict=tests/fuzz/step_read.dict \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  if ! grep -q '^INFO: exiting: ' "$log"; then
    echo "${target}: the fuzzer stopped with status ${status} before its run ended;" \
      "the end of ${log}:"
    tail -n 80 "$log"
    exit 1
  fi
  grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1
  echo "corpus: $(find "$scratch" -type f | wc -l) new inputs beside the seeds"

  local artifact name phase report
  local -a library_finds=() our_finds=() unrecurring=()
  index_deaths "$deaths"
  for artifact in "$artifacts"/*; do
    [[ -f "$artifact" ]] || continue
    name=$(basename "$artifact")
    phase=$(phase_of "$artifact" "${reruns}/${name}.log")
    case "${name%%-*}:${phase}" in
      *:"library read")
        report="${reruns}/${name}.log"
        [[ -f "$report" ]] || rerun "$artifact" "$report" || true
        if [[ "$(code_of "$report")" == ours ]]; then
          mv "$artifact" "$ours/"
          our_finds+=("${name} (phase: library read, in our code; its report: ${report})")
        else
          mv "$artifact" "$library/"
          library_finds+=("$name")
        fi
        ;;
      timeout:"did not recur alone" | oom:"did not recur alone")
        unrecurring+=("$name")
        ;;
      crash:* | leak:* | timeout:* | oom:*)
        mv "$artifact" "$ours/"
        # The report of a find of ours, for its reader: the fork mode keeps no log of the run.
        [[ -f "${reruns}/${name}.log" ]] || rerun "${ours}/${name}" "${reruns}/${name}.log" || true
        our_finds+=("${name} (phase: ${phase}; its report: ${reruns}/${name}.log)")
        ;;
      *)
        echo "${target}: left ${artifact}, not a finding (slow input)"
        ;;
    esac
  done

  echo "${target}: findings in the library's read: ${#library_finds[@]} (in ${library}/)"
  for name in "${library_finds[@]}"; do echo "  ${name}"; done
  if ((${#unrecurring[@]} > 0)); then
    echo "${target}: timeouts or lack of memory that did not recur alone, not counted:" \
      "${#unrecurring[@]} (in ${artifacts}/)"
    for name in "${unrecurring[@]}"; do echo "  ${name}"; done
  fi
  echo "${target}: findings in our own code: ${#our_finds[@]} (in ${ours}/)"
  for name in "${our_finds[@]}"; do echo "  ${name}"; done

  if [[ -n "$(git status --porcelain -- "$seeds")" ]]; then
    echo "the run changed the tracked seed corpus ${seeds}" >&2
    exit 1
  fi
  if ((${#our_finds[@]} > 0)); then
    echo "${target}: a crash, a sanitizer report or a broken promise in our own code" >&2
    exit 1
  fi
}

fuzz fuzz_random_scenarios tests/fuzz/corpus 512
# A scenario file needs room: the largest seed, the built-in scenario, is about 1.8 KB.
fuzz fuzz_scenario_file tests/fuzz/scenario_file_corpus 4096 -dict=tests/fuzz/scenario_file.dict
# The seeds are the project's STEP texts, of up to 6 KB.
fuzz fuzz_step_import tests/fuzz/step_corpus 8192
# The seeds are the project's STEP texts and cuts of real models, of up to 9 KB.
fuzz_apart
