#!/usr/bin/env bash
# Usage: check.sh BUILD_FOLDER VERSION. Makes the package in a folder of its
# own, checks what it holds and what it depends on, unpacks it and runs the
# program it puts on the PATH.
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb="$out/scriva_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$out")"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/scriva ./usr/lib/scriva/scriva ./usr/lib/scriva/data/app.so ./usr/lib/scriva/libscriva_runtime.so \
            ./usr/share/applications/scriva.desktop ./usr/share/icons/hicolor/48x48/apps/scriva.png \
            ./usr/share/icons/hicolor/256x256/apps/scriva.png ./usr/share/doc/scriva/scriva.example.json; do
  grep -qF -- " $path" <<<"$contents" || fail "$path is missing"
done
grep -qF -- "./usr/bin/scriva -> ../lib/scriva/scriva" <<<"$contents" || fail "/usr/bin/scriva is not the link"
if grep -E "bin/(scriva-phone|scriva-relay|scriva-shot)|_test|bench" <<<"$contents"; then fail "tools or tests in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6core6 libqt6quick6 libqt6network6 qml6-module-qtquick-controls; do
  grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

dpkg-deb -x "$deb" "$out/root"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$out/root/usr/bin/scriva" --version)
[ "$answer" = "Scriva $version" ] || fail "the unpacked program answered: $answer"
ldd "$out/root/usr/lib/scriva/data/app.so" | grep -q "not found" && fail "app.so lacks a library: $(ldd "$out/root/usr/lib/scriva/data/app.so")"
echo "package: $(basename "$deb") holds the program, its desktop entry and icons; Depends: $depends"
