#!/usr/bin/env bash
# The scene runner's HTML report of a scenario or model, and a screenshot of it in a headless
# browser, in one command:
#
#   bash tools/report-screenshot.sh MODEL OUT.png [WIDTH,HEIGHT]
#   bash tools/report-screenshot.sh --index OUT.png [WIDTH,HEIGHT] MODEL...
#
# Builds the runner in build/default when it is not there (QOVSCENE names another program),
# plays MODEL with --report= into a temporary folder, and has Chromium write the window's
# screenshot (default 1024,1536 pixels) to OUT.png. With --index, the models play as several
# files (--report=DIR) and the screenshot is of the folder's index.html.
# The run's exit status (1 when a mismatch is found) does not stop the screenshot.
set -euo pipefail

usage() {
  echo "usage: bash tools/report-screenshot.sh MODEL OUT.png [WIDTH,HEIGHT]" >&2
  echo "       bash tools/report-screenshot.sh --index OUT.png [WIDTH,HEIGHT] MODEL..." >&2
  exit 2
}
index=0
if [[ ${1:-} == --index ]]; then
  index=1
  shift
  (($# >= 2)) || usage
  out=$1
  shift
  size=1024,1536
  if [[ $1 =~ ^[0-9]+,[0-9]+$ ]]; then
    size=$1
    shift
  fi
  (($# >= 1)) || usage
  models=("$@")
else
  (($# >= 2 && $# <= 3)) || usage
  models=("$1")
  out=$2
  size=${3:-1024,1536}
fi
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
page="$work/report.html"
if ((index)); then
  page="$work/reports/index.html"
  "$qovscene" --quiet --report="$work/reports" -- "${models[@]}" || status=$?
else
  "$qovscene" --quiet --report="$page" -- "${models[0]}" || status=$?
fi
if ((status > 1 && !index)) || [[ ! -f "$page" ]]; then
  echo "report-screenshot: the runner gave $status and no report" >&2
  exit 1
fi

# A profile, a home and a cache of the run's own; the browser is killed if it hangs.
HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" \
  timeout --kill-after=5 60 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
  --no-default-browser-check --disable-extensions --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size="$size" \
  --screenshot="$work/report.png" "file://$page" >/dev/null 2>"$work/browser.err" || {
  echo "report-screenshot: the browser failed:" >&2
  tail -n 20 "$work/browser.err" >&2
  exit 1
}
cp "$work/report.png" "$out"
echo "report-screenshot: $out ($size, $(stat -c %s "$out") bytes; the run's exit status $status)"
