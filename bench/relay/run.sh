#!/usr/bin/env bash
# Runs the relay benchmark against a session database server started for it.
# Usage: bench/relay/run.sh [texts] [window-seconds]   (after the project is built into build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
state=$(mktemp -d)
trap 'bash "$root/tests/fixtures/rtdb/stop.sh" "$state"; rm -rf "$state"' EXIT
bash "$root/tests/fixtures/rtdb/start.sh" "$state" >/dev/null
"$root/build/bin/bench_relay" "$(cat "$state/url")" "${1:-100}" "${2:-30}"
