#!/usr/bin/env bash
# Set-up, build and every test label: unit, integration, x11, wine, e2e.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${SCRIVA_PRESET:-ci}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" --no-tests=error "$@"
