#!/usr/bin/env bash
# Runs the typing benchmark (LinuxUtils against `xdotool type`) on a private
# X server, with IBus and its Hindi InScript engine running there when the
# gtk target is among those measured (tests/fixtures/x11/with-ibus.sh).
# Usage: bench/typing/run.sh BUILD_DIR [--runs N] [--chars N] [--delays 0,5,25]
#                            [--targets xterm,qt,gtk,starved,stopped]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../tests/fixtures/x11
build=${1:?build folder}
shift
targets=xterm,qt,gtk,starved,stopped
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = "--targets" ]; then targets=${args[i + 1]}; fi
done
bench=("$build/bin/scriva_bench_typing" "$@")
if [[ ",$targets," == *,gtk,* ]]; then
  exec bash "$fixtures/with-xvfb.sh" bash "$fixtures/with-ibus.sh" "${bench[@]}"
fi
exec bash "$fixtures/with-xvfb.sh" "${bench[@]}"
