#!/usr/bin/env bash
# The demo: set-up, build, then Scriva as a person uses it, on an embedded
# local session database: the splash screen, the login screen filled in and
# Login clicked, the home screen, the phone simulator (playing the Dicto app)
# connecting and dictating Hindi, Marathi, English and an emoji, which Scriva
# types into an xterm. It prints what the xterm received and saves a
# screenshot of each screen into a folder that it names (build/demo-screens,
# or $SCRIVA_DEMO_SHOTS). Runs on a private virtual X server, or on your
# display with SCRIVA_DEMO_DISPLAY=1. scripts/relay-demo.sh shows the same
# road with scriva-relay, the relay without a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target scriva app scriva-phone scriva-shot

shots=${SCRIVA_DEMO_SHOTS:-$PWD/build/demo-screens}
state=$(mktemp -d)
trap 'bash tests/fixtures/rtdb/stop.sh "$state"; rm -rf "$state"' EXIT
bash tests/fixtures/rtdb/start.sh "$state"
url=$(cat "$state/url")

if [ "${SCRIVA_DEMO_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  bash tools/demo/scriva_demo.sh build/bin "$url" "$shots"
else
  bash tests/fixtures/x11/with-xvfb.sh bash tools/demo/scriva_demo.sh build/bin "$url" "$shots"
fi
