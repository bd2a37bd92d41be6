#!/usr/bin/env bash
# Soak of the text relay through a fault-injecting proxy, against a session
# database server started for it.
# Usage: bench/soak/run.sh [texts=10000] [options of bench_soak]   (after a build into build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
state=$(mktemp -d)
trap 'bash "$root/tests/fixtures/rtdb/stop.sh" "$state"; rm -rf "$state"' EXIT
# Keep-alive every second: the soak's relay calls a stream silent for 3 s dead.
SCRIVA_RTDB_KEEP_ALIVE_MS=1000 bash "$root/tests/fixtures/rtdb/start.sh" "$state" >/dev/null
"$root/build/bin/bench_soak" "$(cat "$state/url")" "$@"
