#!/usr/bin/env bash
# Set-up, build and every test label (unit, integration, x11, wine, e2e),
# then the unit and integration labels again under ASan + UBSan.
# Extra arguments go to the first ctest run (for example -L unit).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The windows label needs the Qt cache: scripts/windows/check.sh runs it.
cmake --preset ci -DSCRIVA_WINDOWS_TESTS=OFF
cmake --build --preset ci
ctest --preset ci --no-tests=error "$@"

if [ "${SCRIVA_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan
  cmake --build build-asan --target scriva_unit_integration_tests
  # Leaks count too: a coroutine that a test leaves waiting shows up as one.
  ASAN_OPTIONS=detect_leaks=1 ctest --preset asan --no-tests=error
fi
