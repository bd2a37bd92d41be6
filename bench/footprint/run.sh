#!/usr/bin/env bash
# Runs the footprint benchmark on a private Xvfb. Usage: run.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [SECONDS]}" && pwd)
exec "$here/../../tests/fixtures/x11/with-xvfb.sh" bash "$here/footprint.sh" "$build/bin" "${2:-60}"
