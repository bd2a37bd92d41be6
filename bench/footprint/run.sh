#!/usr/bin/env bash
# Runs the footprint benchmark on a private Xvfb.
# Usage: run.sh BUILD_DIR [SECONDS] [BASELINE_BUILD_DIR]
# With a baseline build (say, of the commit before a change) both are
# measured in the same run and printed state by state.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [SECONDS] [BASELINE_BUILD_DIR]}" && pwd)
baseline=()
[ -z "${3:-}" ] || baseline=("$(cd "$3" && pwd)/bin")
exec "$here/../../tests/fixtures/x11/with-xvfb.sh" bash "$here/footprint.sh" "$build/bin" "${2:-60}" "${baseline[@]}"
