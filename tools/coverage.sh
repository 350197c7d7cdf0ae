#!/usr/bin/env bash
# Line and branch coverage of the module's own sources: builds and runs the whole suite with the
# coverage preset, then prints gcovr's table. Installs gcovr from Debian's packages if missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v gcovr >/dev/null 2>&1; then
  sudo_cmd=()
  if ((EUID != 0)); then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends gcovr
fi

rm -rf build/coverage
cmake --workflow --preset coverage
# Object files record paths relative to the checkout (-ffile-prefix-map), so gcovr runs here.
gcovr --root . --object-directory build/coverage --filter 'QOVTPSLightModelBase/'
gcovr --root . --object-directory build/coverage --filter 'QOVTPSLightModelBase/' --branches \
  --exclude-throw-branches --exclude-unreachable-branches
