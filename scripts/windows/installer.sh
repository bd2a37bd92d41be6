#!/usr/bin/env bash
# Packs the deployed Windows folder into Scriva-<version>-setup.exe with NSIS.
# Usage: installer.sh DEPLOYED_FOLDER VERSION OUTPUT_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deployed=$(cd "$1" && pwd)
version=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)/Scriva-$version-setup.exe
[ -f "$deployed/Scriva.exe" ] || { echo "installer: no Scriva.exe in $deployed" >&2; exit 1; }
command -v makensis >/dev/null || { echo "installer: makensis not found (Debian package nsis)" >&2; exit 1; }

# The uninstaller deletes the top-level files by name.
files=$(mktemp --suffix=.nsh)
trap 'rm -f "$files"' EXIT
find "$deployed" -maxdepth 1 -type f -printf 'Delete "$INSTDIR\\%f"\n' | sort >"$files"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DSOURCE="$deployed" -DOUTFILE="$out" -DFILES="$files" \
  -DICON="$root/app/assets/app_icon.ico" \
  "$root/host/win32/deploy/installer.nsi"
echo "installer: $out ($(du -h "$out" | cut -f1))"
