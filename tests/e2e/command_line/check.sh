#!/usr/bin/env bash
# Usage: check.sh PROGRAM VERSION. Runs PROGRAM --version and --help with no
# display at all; each must print its answer and exit 0. An unknown option
# and --config without a file print one line on stderr and exit 2.
set -euo pipefail
program=$1
version=$2
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

out=$(run --version)
[ "$out" = "Scriva $version" ] || { echo "--version printed: $out" >&2; exit 1; }
out=$(run --config some.json --version)
[ "$out" = "Scriva $version" ] || { echo "--config FILE --version printed: $out" >&2; exit 1; }
out=$(run --help)
for expected in "Usage: scriva" "--config FILE" "--version" "--help" "Tarvena/Scriva/logs"; do
  grep -qF -- "$expected" <<<"$out" || { echo "--help does not mention $expected:" >&2; echo "$out" >&2; exit 1; }
done
for row in "--frobnicate|scriva: unknown option '--frobnicate'. Try 'scriva --help'." \
           "--config|scriva: --config needs a file name. Try 'scriva --help'."; do
  argument=${row%%|*}
  expected=${row#*|}
  set +e
  err=$(run "$argument" 2>&1 >/dev/null)
  code=$?
  set -e
  [ "$code" = 2 ] || { echo "$argument exited $code, not 2" >&2; exit 1; }
  [ "$err" = "$expected" ] || { echo "$argument printed: $err" >&2; exit 1; }
done
echo "scriva --version and --help answer without a display; unusable arguments exit 2"
