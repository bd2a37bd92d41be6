#!/usr/bin/env bash
# Runs the start-up benchmark on a private Xvfb. Usage: run.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
exec "$here/../../tests/fixtures/x11/with-xvfb.sh" "$build/bin/scriva_bench_startup" "${2:-5}"
