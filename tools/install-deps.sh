#!/usr/bin/env bash
# The project's one install step: installs with apt-get the Debian packages this machine lacks
# for the work named on the command line, and nothing when everything is present. The README's
# Quick start commands, .ci/run and tools/coverage.sh all begin with it.
#
#   bash tools/install-deps.sh [GROUP...]
#
# Groups (default: build):
#   build     compilers, CMake, Ninja, GoogleTest and GMock, nlohmann-json, Open CASCADE's
#             data exchange and document libraries (the scene runner reads STEP models with
#             them; their CMake files name TBB without depending on it): configure, build and
#             run the scene runner and every test, in the default and asan presets
#   bench     Google Benchmark, for the bench preset
#   clang     Clang, clang-tidy and the sanitizer runtime
#   format    clang-format
#   coverage  gcovr
#   browser   Chromium and Python 3: the browser tests open the scene runner's HTML report
#             headless and read the DOM it built and a screenshot of it (without them those
#             tests are listed as skipped)
#   ci        everything .ci/run uses: build, bench, clang, format and browser
set -euo pipefail

declare -A group=(
  [build]="cmake ninja-build g++ googletest libgtest-dev libgmock-dev nlohmann-json3-dev libocct-data-exchange-dev libocct-ocaf-dev libtbb-dev"
  [bench]="libbenchmark-dev"
  [clang]="clang clang-tidy libclang-rt-14-dev"
  [format]="clang-format"
  [coverage]="gcovr"
  [browser]="chromium python3"
)
group[ci]="${group[build]} ${group[bench]} ${group[clang]} ${group[format]} ${group[browser]}"

# A package whose program is on the PATH counts as present, whichever package gave it.
declare -A tool_of=(
  [cmake]=cmake [ninja-build]=ninja [g++]=g++ [clang]=clang [clang-format]=clang-format [clang-tidy]=clang-tidy
  [gcovr]=gcovr [chromium]=chromium [python3]=python3
)

wanted=()
for name in "${@:-build}"; do
  if [[ -z "${group[$name]:-}" ]]; then
    echo "install-deps: unknown group \"$name\" (groups: ${!group[*]})" >&2
    exit 2
  fi
  read -r -a packages <<<"${group[$name]}"
  wanted+=("${packages[@]}")
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for pkg in "${wanted[@]}"; do
  tool="${tool_of[$pkg]:-}"
  if [[ -n "$tool" ]] && command -v "$tool" >/dev/null 2>&1; then continue; fi
  if installed "$pkg"; then continue; fi
  [[ " ${missing[*]} " == *" $pkg "* ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package present (${*:-build})"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
