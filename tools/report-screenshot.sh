#!/usr/bin/env bash
# The scene runner's HTML report of a scenario or model, and a screenshot of it in a headless
# browser, in one command:
#
#   bash tools/report-screenshot.sh MODEL OUT.png [WIDTH,HEIGHT]
#
# Builds the runner in build/default when it is not there (QOVSCENE names another program),
# plays MODEL with --report= into a temporary folder, and has Chromium write the window's
# screenshot (default 1024,1536 pixels) to OUT.png.
# The run's exit status (1 when a mismatch is found) does not stop the screenshot.
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: bash tools/report-screenshot.sh MODEL OUT.png [WIDTH,HEIGHT]" >&2
  exit 2
fi
model=$1
out=$2
size=${3:-1024,1536}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

browser=""
for name in chromium chromium-browser; do
  if command -v "$name" >/dev/null 2>&1; then
    browser=$name
    break
  fi
done
if [[ -z "$browser" ]]; then
  echo "report-screenshot: no chromium on the PATH (bash tools/install-deps.sh browser)" >&2
  exit 2
fi

qovscene=${QOVSCENE:-$root/build/default/bin/qovscene}
if [[ -z "${QOVSCENE:-}" && ! -x "$qovscene" ]]; then
  cmake -S "$root" --preset default >/dev/null
  cmake --build "$root/build/default" --target qovscene >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qov-report-shot-XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
"$qovscene" --quiet --report="$work/report.html" "$model" || status=$?
if ((status > 1)) || [[ ! -f "$work/report.html" ]]; then
  echo "report-screenshot: the runner gave $status and no report" >&2
  exit 1
fi

# A profile, a home and a cache of the run's own; the browser is killed if it hangs.
HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" \
  timeout --kill-after=5 60 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
  --no-default-browser-check --disable-extensions --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size="$size" \
  --screenshot="$work/report.png" "file://$work/report.html" >/dev/null 2>"$work/browser.err" || {
  echo "report-screenshot: the browser failed:" >&2
  tail -n 20 "$work/browser.err" >&2
  exit 1
}
cp "$work/report.png" "$out"
echo "report-screenshot: $out ($size, $(stat -c %s "$out") bytes; the run's exit status $status)"
