#!/usr/bin/env bash
# Runs the start-up benchmark on a private Xvfb.
# Usage: run.sh BUILD_DIR [RUNS] [WINDOWS_FOLDER]
#   WINDOWS_FOLDER: the deployed Windows program (build-windows/deploy, made by
#   scripts/windows/check.sh), measured under Wine beside the Linux program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [RUNS] [WINDOWS_FOLDER]}
windows=()
[ -n "${3:-}" ] && windows=("$(cd "$3" && pwd)")
exec "$here/../../tests/fixtures/x11/with-xvfb.sh" "$build/bin/scriva_bench_startup" "${2:-5}" "${windows[@]}"
