#!/usr/bin/env bash
# Many desktops on one session database server started for it.
# Usage: bench/scale/run.sh [desktops=100] [window-seconds=60]   (after a build into build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
state=$(mktemp -d)
trap 'bash "$root/tests/fixtures/rtdb/stop.sh" "$state"; rm -rf "$state"' EXIT
bash "$root/tests/fixtures/rtdb/start.sh" "$state" >/dev/null
"$root/build/bin/bench_scale" "$(cat "$state/url")" "$(cat "$state/pid")" "${1:-100}" "${2:-60}"
