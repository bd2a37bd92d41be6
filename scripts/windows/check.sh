#!/usr/bin/env bash
# Checks the Windows program from Linux in one command: installs what is
# missing (scripts/setup.sh --windows), builds the Qt cache if it is not
# complete (scripts/windows/build-qt.sh; about an hour the first time), the
# Windows program (preset windows-mingw) and its deployed folder, the
# installer, then runs the windows test label: the real Scriva.exe and the
# installed one under Wine on a private Xvfb against the local session database.
# Usage: check.sh [build-qt.sh options, e.g. --cache DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
step() { printf '[check %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
timed() { local start=$SECONDS; "$@"; step "took $((SECONDS - start)) s"; }
quiet() { "$@" >/dev/null; }

for arg; do
  case "$arg" in -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
done

bash scripts/setup.sh --windows

step "Qt for MinGW"
timed bash scripts/windows/build-qt.sh "$@"
cache_args=()
for ((i = 1; i <= $#; i++)); do
  [ "${!i}" = --cache ] && { j=$((i + 1)); cache_args=(-DSCRIVA_QT_MINGW_CACHE="$(cd "${!j}" && pwd)"); }
done

step "Scriva.exe (preset windows-mingw)"
timed quiet cmake --preset windows-mingw "${cache_args[@]}"
timed cmake --build build-windows -j "$(nproc)"
rm -rf build-windows/deploy
step "deployed folder build-windows/deploy"
timed quiet cmake --install build-windows --prefix build-windows/deploy
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
step "installer"
timed bash scripts/windows/installer.sh build-windows/deploy "$version" build-windows

step "the windows label"
timed quiet cmake --preset ci -DSCRIVA_WINDOWS_TESTS=ON
timed cmake --build build -j "$(nproc)" --target scriva_windows_test scriva-phone
ctest --test-dir build -L windows --output-on-failure
