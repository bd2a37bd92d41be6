#!/usr/bin/env bash
# Runs the typing benchmark on a private X server.
# Usage: bench/typing/run.sh BUILD_DIR [--runs N] [--chars N] [--delays 5,25] [--targets xterm,qt]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
shift
exec "$here/../../tests/fixtures/x11/with-xvfb.sh" "$build/bin/scriva_bench_typing" "$@"
