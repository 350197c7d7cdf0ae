#!/usr/bin/env bash
# Line and branch coverage of the module's own sources: builds and runs the whole suite with the
# coverage preset, then prints gcovr's table. Installs what is missing (gcovr among it)
# through the project's install step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/install-deps.sh build coverage

rm -rf build/coverage
cmake --workflow --preset coverage
# Object files record paths relative to the checkout (-ffile-prefix-map), so gcovr runs here.
gcovr --root . --object-directory build/coverage --filter 'QOVTPSLightModelBase/'
gcovr --root . --object-directory build/coverage --filter 'QOVTPSLightModelBase/' --branches \
  --exclude-throw-branches --exclude-unreachable-branches
