#!/usr/bin/env bash
# Packs a complete Qt cache, as build-qt.sh leaves it, into one archive that
# build-qt.sh restores instead of building: qt-6.4.2-mingw64-cache.tar.xz and
# its checksum file, qt-6.4.2-mingw64-cache.tar.xz.sha256, in the output folder.
#
# Build folders, sources and logs (<cache>/.work) stay out; everything that
# the windows-mingw preset configures against goes in. The archive is the same
# bytes for the same cache wherever it lies: the cache's own path (written
# into its CMake, pkg-config and toolchain files) is replaced by a placeholder
# that the restore fills in, entries are sorted, owners and times fixed, and xz
# runs single-threaded.
#
# Usage: pack-cache.sh [--cache DIR] [--out DIR]
#   --cache DIR   the cache (default: as build-qt.sh)
#   --out DIR     where the archive goes (default: the vendor folder, as
#                 build-qt.sh: $SCRIVA_VENDOR_DIR, else ../shared/vendor)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/qt-cache.sh"

cache=$(qt_cache_default_dir)
out=$(qt_cache_default_vendor "$root")

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "pack-cache: $*" >&2; exit 1; }

while (($#)); do
  case "$1" in
    --cache) cache=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "pack-cache: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

[ -d "$cache" ] || die "no cache at $cache"
cache=$(cd "$cache" && pwd)
qt_cache_complete "$cache" || die "$cache is not a complete cache; finish it first with: bash scripts/windows/build-qt.sh --cache $cache"
mkdir -p "$out"
out=$(cd "$out" && pwd)

staging=$(mktemp -d "${TMPDIR:-/tmp}/scriva-qt-pack.XXXXXX")
trap 'rm -rf "$staging"' EXIT

echo "pack-cache: copying $cache without its build folders"
tar -C "$cache" --exclude=./.work -cf - . | tar -C "$staging" -xf -
qt_cache_replace_path "$staging" "$cache" "$QT_CACHE_PLACEHOLDER"

echo "pack-cache: packing"
tmp=$out/.$QT_CACHE_ARCHIVE.$$
tar -C "$staging" --sort=name --format=gnu --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - . |
  xz -6 --threads=1 >"$tmp"
mv "$tmp" "$out/$QT_CACHE_ARCHIVE"
(cd "$out" && sha256sum "$QT_CACHE_ARCHIVE" >"$QT_CACHE_ARCHIVE.sha256")

echo "pack-cache: $out/$QT_CACHE_ARCHIVE"
echo "pack-cache: sha256 $(cut -d' ' -f1 "$out/$QT_CACHE_ARCHIVE.sha256")"
echo "pack-cache: size $(stat -c %s "$out/$QT_CACHE_ARCHIVE") bytes ($(du -h "$out/$QT_CACHE_ARCHIVE" | cut -f1))"
