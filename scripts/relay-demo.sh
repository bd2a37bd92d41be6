#!/usr/bin/env bash
# The headless relay's demo: set-up, build, then the road of dictated text end
# to end on an embedded local session database. The phone simulator plays the Dicto app;
# scriva-relay (the home screen's relay without a window) types what it
# dictates into an xterm. Runs on a private virtual X server, or on your
# display with SCRIVA_DEMO_DISPLAY=1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target scriva-relay scriva-phone

state=$(mktemp -d)
trap 'bash tests/fixtures/rtdb/stop.sh "$state"; rm -rf "$state"' EXIT
bash tests/fixtures/rtdb/start.sh "$state"
url=$(cat "$state/url")

if [ "${SCRIVA_DEMO_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  bash tools/demo/relay_demo.sh build/bin "$url"
else
  bash tests/fixtures/x11/with-xvfb.sh bash tools/demo/relay_demo.sh build/bin "$url"
fi
