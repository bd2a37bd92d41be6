#!/usr/bin/env bash
# Cross-builds, for x86_64 Windows with MinGW-w64, the Qt 6.4.2 modules Scriva
# uses (Core, Gui, Network, Qml, Quick, Quick Controls with its Basic style, the
# qwindows platform plug-in, Schannel TLS) plus QCoro, qrcodegen and
# nlohmann/json, into a cache folder outside the tree. Debian's own Qt 6.4.2
# serves as the host tools; bash scripts/setup.sh --windows installs them and
# the deb-src entries apt-get source needs (this script only checks).
#
# The build folders live in the cache too: an interrupted run resumes where it
# stopped, and a module whose stamp exists is never built again, so a complete
# cache makes this script a no-op.
#
# A packed copy of a complete cache (scripts/windows/pack-cache.sh) in the
# vendor folder, qt-6.4.2-mingw64-cache.tar.xz with its .sha256 beside it, is
# checked and unpacked instead of building; an archive that does not match
# its checksum is an error, never a reason to build.
#
# Usage: build-qt.sh [--cache DIR] [--vendor DIR] [--qtdeclarative FILE] [--jobs N] [--background]
#        build-qt.sh [--cache DIR] [--vendor DIR] --available
#   --cache DIR             install prefix (default: $SCRIVA_QT_MINGW_CACHE, else
#                           ${XDG_CACHE_HOME:-~/.cache}/scriva/qt-6.4.2-mingw64)
#   --vendor DIR            third-party tarballs that the package archive cannot
#                           serve (default: $SCRIVA_VENDOR_DIR, else ../shared/vendor
#                           beside the project); each is checked by its sha256
#   --qtdeclarative FILE    qtdeclarative 6.4.2 source tarball (default:
#                           $SCRIVA_QTDECLARATIVE_TARBALL, else
#                           <vendor>/qtdeclarative-6.4.2-src.tar.xz)
#   --jobs N                parallel compile jobs (default 2); compiles run niced
#   --background            run detached, output to <cache>/.work/build.log
#   --available             builds nothing: exits 0 when the cache is complete or
#                           its packed copy is in the vendor folder, else says why
#                           and exits 1
set -euo pipefail

# ------------------------------------------------------ versions and checksums

# Qt (QT_VERSION in qt-cache.sh): Debian 12's qt6-base and qt6-shadertools
# sources, the qtdeclarative release tarball (vendor folder), Debian's Qt of
# the same version as host tools.
QTDECLARATIVE_SHA256=971dbde1a3c5abc9b0fb36c7e3255d8f952220204810673304f4fbd7140b881c
# qrcodegen: Debian 12's qr-code-generator source.
QRCODEGEN_VERSION=1.8.0
# QCoro: Debian 12's source package is listed but not served here; then the
# next Debian release's upstream tarball, checked against Debian's checksum.
QCORO_DEBIAN_VERSION=0.8.0
QCORO_NEXT_VERSION=0.12.0
QCORO_NEXT_SHA256=809afafab61593f994c005ca6e242300e1e3e7f4db8b5d41f8c642aab9450fbc
# nlohmann/json: the headers of the installed nlohmann-json3-dev (Debian 12:
# 3.11.2), copied as they are.
MINGW=x86_64-w64-mingw32

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/qt-cache.sh"

cache=$(qt_cache_default_dir)
vendor=$(qt_cache_default_vendor "$root")
declarative_tarball=${SCRIVA_QTDECLARATIVE_TARBALL:-}
jobs=2
background=0
available=0

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

while (($#)); do
  case "$1" in
    --cache) cache=$2; shift 2 ;;
    --qtdeclarative) declarative_tarball=$2; shift 2 ;;
    --vendor) vendor=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --background) background=1; shift ;;
    --available) available=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "build-qt: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

declarative_tarball=${declarative_tarball:-$vendor/qtdeclarative-$QT_VERSION-src.tar.xz}
archive=$vendor/$QT_CACHE_ARCHIVE

log() { printf '[build-qt %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
die() { log "ERROR: $*" >&2; exit 1; }

if ((available)); then
  qt_cache_complete "$cache" && exit 0
  [ -f "$archive" ] && exit 0
  echo "no complete Qt cache in $cache and no packed copy $archive (build-qt.sh makes the cache in about an hour)"
  exit 1
fi

if qt_cache_complete "$cache"; then
  log "cache complete: $cache"
  exit 0
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=$cache/.work
stamps=$cache/.stamps
mkdir -p "$work/src" "$work/build" "$stamps"

# One run per cache at a time (a background run takes the lock in its child).
take_lock() {
  exec 8>"$work/lock"
  flock -n 8 || die "another build-qt.sh is using $cache (see $work/build.log)"
}

# ------------------------------------------------------------- packed copy

# Replaces the cache with the packed copy: checked against its checksum,
# unpacked beside the cache, its placeholder filled in with the cache's path,
# then moved into place, so that an interrupted restore leaves no half cache.
restore_packed_copy() {
  local sums=$archive.sha256 want have
  [ -f "$sums" ] || die "$archive has no checksum file beside it ($sums); pack-cache.sh writes both"
  log "checking $archive against $sums"
  want=$(awk 'NR == 1 { print $1 }' "$sums")
  have=$(sha256sum "$archive" | cut -d' ' -f1)
  [ -n "$want" ] && [ "$want" = "$have" ] ||
    die "$archive is damaged or not the one its checksum file names (sha256 $have, $sums says ${want:-nothing}); replace both, or remove both to build the cache instead"
  take_lock
  staging=$(mktemp -d "$(dirname "$cache")/.restore.XXXXXX")
  trap 'rm -rf "$staging"' EXIT
  log "unpacking into $cache"
  # -m: files count as new, so that a build against an older cache is redone.
  tar -xJmf "$archive" -C "$staging" || die "$archive could not be unpacked"
  qt_cache_complete "$staging" || die "$archive holds no complete cache (stamps of another revision, or none)"
  qt_cache_replace_path "$staging" "$QT_CACHE_PLACEHOLDER" "$cache"
  local old=$cache.old.$$
  mv "$cache" "$old"
  mv "$staging" "$cache"
  rm -rf "$old"
  trap - EXIT
  log "cache restored from the packed copy: $cache ($(du -sh "$cache" | cut -f1))"
}

if [ -f "$archive" ]; then
  restore_packed_copy
  exit 0
fi

# The host tools (posix-thread MinGW, Debian's Qt tools) and deb-src entries
# are setup.sh's to install.
bash "$root/scripts/setup.sh" --windows --check ||
  die "host tools missing; install them with: bash scripts/setup.sh --windows"

if ((background)); then
  args=(--cache "$cache" --vendor "$vendor" --qtdeclarative "$declarative_tarball" --jobs "$jobs")
  nohup "$0" "${args[@]}" >>"$work/build.log" 2>&1 </dev/null &
  echo $! >"$work/build.pid"
  log "running in the background: pid $!, log $work/build.log"
  exit 0
fi

take_lock

logged() { local out=$1; shift; "$@" >"$out" 2>&1; }

# Compiles run at the lowest priority: the machine is shared.
niced() { nice -n 19 "$@"; }

record_time() { # module phase seconds
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(date -u +%FT%TZ)" >>"$work/times.tsv"
  log "$1: $2 took $(($3 / 60)) min $(($3 % 60)) s"
}

timed() { # module phase command...: runs it, records its time, keeps its status
  local module=$1 phase=$2 start status=0
  shift 2
  start=$(date +%s)
  "$@" || status=$?
  record_time "$module" "$phase" $(($(date +%s) - start))
  return $status
}

# ------------------------------------------------------------- Debian sources

# Fetches a Debian source package into $work/src once; prints its folder.
# Where the archive serves only part of a source package (some tarballs answer
# 404 here), the upstream tarball is used without Debian's patches: the one apt
# downloaded, else a copy of the same file in the vendor folder, checked against
# the checksum Debian's source index gives for it.
debian_source() { # package version-prefix
  local pkg=$1 want=$2 dir
  dir=$(find "$work/src" -maxdepth 1 -type d -name "$pkg-$want*" | head -n1)
  if [ -n "$dir" ] && [ -f "$dir/.scriva-unpacked" ]; then echo "$dir"; return; fi
  local version
  version=$(apt-cache showsrc "$pkg" | awk -v w="$want" '/^Version:/ && index($2, w) == 1 { print $2 }' |
    sort -V | tail -n1)
  [ -n "$version" ] || die "apt has no source package $pkg $want*"
  local upstream=${version#*:}
  upstream=${upstream%-*}
  dir=$work/src/$pkg-$upstream
  local dl=$work/src/.apt-$pkg
  rm -rf "$dl" "$dir"
  mkdir -p "$dl"
  log "fetching Debian source $pkg $version" >&2
  if (cd "$dl" && apt-get source -qq -d "$pkg=$version" >"$dl/apt.log" 2>&1); then
    (cd "$work/src" && dpkg-source -q -x "$dl"/*.dsc "$dir") >&2 || die "dpkg-source could not unpack $pkg"
  else
    local orig sum
    read -r orig sum < <(apt-get source --print-uris -qq "$pkg=$version" |
      awk '$2 ~ /\.orig\.tar\./ { sub(/^SHA256:/, "", $4); print $2, $4 }')
    [ -n "$orig" ] || die "no upstream tarball listed for $pkg $version"
    if [ ! -f "$dl/$orig" ]; then
      log "the archive does not serve all of $pkg $version here:" >&2
      grep -E '^(E|Err):' "$dl/apt.log" | sed 's/^/    /' >&2 || true
      [ -f "$vendor/$orig" ] ||
        die "$pkg: put Debian's $orig (sha256 $sum) into $vendor (or name another folder with --vendor)"
      echo "$sum  $vendor/$orig" | sha256sum -c --quiet - ||
        die "$pkg: $vendor/$orig is not Debian's $orig (sha256 differs, want $sum)"
      cp "$vendor/$orig" "$dl/"
    fi
    log "$pkg: unpacking the upstream tarball $orig without Debian's patches" >&2
    mkdir -p "$dir"
    tar -xf "$dl/$orig" -C "$dir" --strip-components=1
  fi
  [ -d "$dir" ] || die "$pkg: unpacking left no folder $dir"
  touch "$dir/.scriva-unpacked"
  echo "$dir"
}

# ------------------------------------------------------------------- toolchain

toolchain=$cache/toolchain-mingw64-posix.cmake
write_toolchain() {
  cat >"$toolchain.tmp" <<EOF
# MinGW-w64 with posix threads (the win32-thread compilers lack std::thread).
# Written by scripts/windows/build-qt.sh; Qt's qt.toolchain.cmake chain-loads it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $MINGW-gcc-posix)
set(CMAKE_CXX_COMPILER $MINGW-g++-posix)
set(CMAKE_RC_COMPILER $MINGW-windres)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/$MINGW "$cache")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  if cmp -s "$toolchain.tmp" "$toolchain"; then rm "$toolchain.tmp"; else mv "$toolchain.tmp" "$toolchain"; fi
}

# Qt's toolchain wrapper for everything built on top of qtbase.
qt_toolchain() { echo "$cache/lib/cmake/Qt6/qt.toolchain.cmake"; }

# ------------------------------------------------------------------ one module

# Configures (unless the same arguments already configured this build folder).
configure() { # module source-dir cmake-args...
  local module=$1 src=$2 build=$work/build/$1
  shift 2
  local args=(-G Ninja -S "$src" -B "$build" "$@")
  local sum
  sum=$(printf '%s\n' "${args[@]}" | sha256sum | cut -d' ' -f1)
  if [ -f "$build/build.ninja" ] && [ "$(cat "$build/.scriva-configured" 2>/dev/null)" = "$sum" ]; then
    log "$module: already configured"
    return 0
  fi
  mkdir -p "$build"
  rm -f "$build/.scriva-configured"
  log "$module: configure"
  timed "$module" configure logged "$build/configure.log" niced cmake "${args[@]}" || {
    tail -n 60 "$build/configure.log" >&2
    die "$module: configure failed, see $build/configure.log"
  }
  echo "$sum" >"$build/.scriva-configured"
}

build() { # module [ninja targets...]
  local module=$1 build=$work/build/$1
  shift
  log "$module: build ${*:-all} (-j$jobs, niced)"
  local targets=()
  (($#)) && targets=(--target "$@")
  timed "$module" build niced cmake --build "$build" -j "$jobs" "${targets[@]}" || {
    die "$module: build failed; the first error is the first 'FAILED:' above (rerun to resume)"
  }
}

install_dirs() { # module [build-subdirs...]: installs the whole tree, or only those folders
  local module=$1 build=$work/build/$1 d
  shift
  log "$module: install"
  if (($#)); then
    for d in "$@"; do
      cmake -DCMAKE_INSTALL_LOCAL_ONLY=ON -P "$build/$d/cmake_install.cmake" >>"$build/install.log" ||
        die "$module: install of $d failed"
    done
  else
    cmake --install "$build" >>"$build/install.log" || die "$module: install failed"
  fi
}

finish() { echo "rev=$SETTINGS_REV" >"$stamps/$1"; log "$1: done"; }

# --------------------------------------------------------------------- modules

module_qtbase() {
  local src
  src=$(debian_source qt6-base "$QT_VERSION")
  configure qtbase "$src" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_schannel=ON -DFEATURE_openssl=OFF \
    -DFEATURE_sql=OFF -DFEATURE_widgets=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
  # Debian's repack drops src/3rdparty/wintab, hence no tablet events. OpenGL
  # stays on: the Windows platform plug-in of 6.4 does not compile without it.
  # Direct2D too: without it QtGui leaves out the DirectWrite font database that
  # the plug-in still calls, and qwindows.dll does not link. Direct2D 1.1 would
  # only add the qdirect2d platform plug-in, which Scriva does not use.
  build qtbase
  install_dirs qtbase
  [ -f "$cache/plugins/platforms/qwindows.dll" ] || die "qtbase: no qwindows.dll installed"
  [ -f "$cache/plugins/tls/qschannelbackend.dll" ] || die "qtbase: no Schannel TLS back end installed"
  finish qtbase
}

module_qtshadertools() {
  local src
  src=$(debian_source qt6-shadertools "$QT_VERSION")
  configure qtshadertools "$src" \
    -DCMAKE_TOOLCHAIN_FILE="$(qt_toolchain)" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  build qtshadertools
  install_dirs qtshadertools
  finish qtshadertools
}

# Build folders of qtdeclarative that hold what Scriva loads: the libraries and
# the QML modules QtQml, QtQml.Models, QtQml.WorkerScript, QtQuick,
# QtQuick.Window, QtQuick.Layouts, QtQuick.Templates, QtQuick.Controls (+ impl)
# and its Basic style. Everything else (tools, debug services, other styles,
# dialogs, labs, particles, shapes) is left out: about a third of the steps.
declarative_dirs=(
  src/qmlintegration src/qml src/qmlmodels src/qmlworkerscript
  src/quick src/quick/window src/quicklayouts
  src/quicktemplates2 src/quickcontrols2impl
  src/quickcontrols2 src/quickcontrols2/basic src/quickcontrols2/basic/impl
)

module_qtdeclarative() {
  local src=$work/src/qtdeclarative-everywhere-src-$QT_VERSION
  if [ ! -f "$src/.scriva-unpacked" ]; then
    [ -f "$declarative_tarball" ] || die "qtdeclarative $QT_VERSION sources not found at $declarative_tarball (use --qtdeclarative FILE)"
    log "qtdeclarative: checking $declarative_tarball"
    echo "$QTDECLARATIVE_SHA256  $declarative_tarball" | sha256sum -c --quiet - ||
      die "qtdeclarative: $declarative_tarball is not the qtdeclarative $QT_VERSION release tarball (sha256 differs)"
    rm -rf "$src"
    tar -xJf "$declarative_tarball" -C "$work/src"
    touch "$src/.scriva-unpacked"
  fi
  configure qtdeclarative "$src" \
    -DCMAKE_TOOLCHAIN_FILE="$(qt_toolchain)" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_qml_debug=OFF -DFEATURE_quick_designer=OFF -DFEATURE_quick_particles=OFF
  # The QuickControls2 folder also holds every style; of it only the module and
  # its plug-in are built, the Basic style comes from its own folders.
  local targets=(QuickControls2 qtquickcontrols2plugin) d
  for d in "${declarative_dirs[@]}"; do
    [ "$d" = src/quickcontrols2 ] || targets+=("$d/all")
  done
  build qtdeclarative "${targets[@]}"
  # The top folder holds each module's Dependencies.cmake, without which its
  # package does not load.
  install_dirs qtdeclarative . "${declarative_dirs[@]}"
  check_dll_imports
  finish qtdeclarative
}

# Every Qt DLL that an installed DLL imports must be in the cache: catches a
# module left out of the partial qtdeclarative install.
check_dll_imports() {
  local missing
  missing=$(find "$cache/bin" "$cache/plugins" "$cache/qml" -name '*.dll' -print0 |
    xargs -0 "$MINGW-objdump" -p | awk '/DLL Name: Qt6/ { print $3 }' | sort -u |
    while read -r dll; do [ -f "$cache/bin/$dll" ] || echo "$dll"; done)
  [ -z "$missing" ] || die "Qt DLLs imported but not built: $missing"
}

# Debian 12's QCoro source package is listed, but its tarballs answer 404
# here. The next Debian release's upstream tarball (it needs Qt 6.2 or later)
# is served from the same archive: fetched by apt's own downloader, checked
# against the checksum Debian's source index gives for it, unless the vendor
# folder holds a copy.
QCORO_NEXT=qcoro_$QCORO_NEXT_VERSION.orig.tar.gz
qcoro_next_release() {
  local dir=$work/src/qcoro-$QCORO_NEXT_VERSION file=$work/src/$QCORO_NEXT
  if [ -f "$dir/.scriva-unpacked" ]; then echo "$dir"; return; fi
  if [ -f "$vendor/$QCORO_NEXT" ]; then
    cp "$vendor/$QCORO_NEXT" "$file"
  else
    local pool
    pool=$(apt-get source --print-uris -qq qcoro | awk -F"'" '$2 ~ /\.orig\.tar\./ { print $2; exit }')
    [ -n "$pool" ] || die "qcoro: apt lists no QCoro source package to find the archive's pool from"
    log "qcoro: fetching $QCORO_NEXT from the archive (Debian 12's $QCORO_DEBIAN_VERSION is not served)" >&2
    /usr/lib/apt/apt-helper -qq download-file "${pool%/*}/$QCORO_NEXT" "$file" "SHA256:$QCORO_NEXT_SHA256" >&2 ||
      die "qcoro: $QCORO_NEXT could not be fetched; put it (sha256 $QCORO_NEXT_SHA256) into $vendor"
  fi
  echo "$QCORO_NEXT_SHA256  $file" | sha256sum -c --quiet - ||
    die "qcoro: $file is not Debian's $QCORO_NEXT (sha256 differs, want $QCORO_NEXT_SHA256)"
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xzf "$file" -C "$dir" --strip-components=1
  touch "$dir/.scriva-unpacked"
  echo "$dir"
}

module_qcoro() {
  local src
  if ! src=$(debian_source qcoro "$QCORO_DEBIAN_VERSION" 2>"$work/qcoro-debian12.log"); then
    log "qcoro: Debian 12's sources are not served here (see $work/qcoro-debian12.log); using QCoro $QCORO_NEXT_VERSION"
    src=$(qcoro_next_release)
  fi
  configure qcoro "$src" \
    -DCMAKE_TOOLCHAIN_FILE="$(qt_toolchain)" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache" \
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
    -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTTEST=OFF -DQCORO_BUILD_TESTING=OFF
  # Static: the awaiters are classes nested in exported ones, which a Windows
  # DLL does not export, so a shared QCoro leaves co_await on a QTimer unlinked.
  build qcoro
  install_dirs qcoro
  finish qcoro
}

# qrcodegen is one C++ file with a plain Makefile upstream; a four-line CMake
# project builds it as the static library Debian ships (same name, same header
# folder, a pkg-config file), so nothing extra has to be deployed beside Scriva.
module_qrcodegen() {
  local src
  src=$(debian_source qr-code-generator "$QRCODEGEN_VERSION")
  local proj=$work/src/qrcodegen-cmake
  mkdir -p "$proj"
  cat >"$proj/CMakeLists.txt.tmp" <<EOF
cmake_minimum_required(VERSION 3.16)
project(qrcodegencpp VERSION $QRCODEGEN_VERSION LANGUAGES CXX)
add_library(qrcodegencpp STATIC "$src/cpp/qrcodegen.cpp")
target_compile_features(qrcodegencpp PRIVATE cxx_std_11)
install(TARGETS qrcodegencpp ARCHIVE DESTINATION lib)
install(FILES "$src/cpp/qrcodegen.hpp" DESTINATION include/qrcodegen)
file(WRITE "\${CMAKE_CURRENT_BINARY_DIR}/qrcodegencpp.pc"
  "prefix=\${CMAKE_INSTALL_PREFIX}\nlibdir=\\\${prefix}/lib\nincludedir=\\\${prefix}/include/qrcodegen\n\n"
  "Name: qrcodegencpp\nDescription: QR Code generator library in C++\nVersion: $QRCODEGEN_VERSION\n"
  "Libs: -L\\\${libdir} -lqrcodegencpp\nCflags: -I\\\${includedir}\n")
install(FILES "\${CMAKE_CURRENT_BINARY_DIR}/qrcodegencpp.pc" DESTINATION lib/pkgconfig)
EOF
  mv "$proj/CMakeLists.txt.tmp" "$proj/CMakeLists.txt"
  configure qrcodegen "$proj" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache"
  build qrcodegen
  install_dirs qrcodegen
  finish qrcodegen
}

# nlohmann/json is headers only and the same on every platform: Debian's copy
# (headers and CMake package, whose paths are relative) goes into the cache.
module_nlohmann_json() {
  [ -f /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ] || die "nlohmann_json: nlohmann-json3-dev is not installed"
  mkdir -p "$cache/include" "$cache/share/cmake"
  cp -r /usr/include/nlohmann "$cache/include/"
  cp -r /usr/share/cmake/nlohmann_json "$cache/share/cmake/"
  finish nlohmann_json
}

# ------------------------------------------------------------------------ main

main() {
  local total_start m
  total_start=$(date +%s)
  log "cache: $cache"
  write_toolchain
  for m in "${qt_cache_modules[@]}"; do
    if qt_cache_stamp_ok "$cache" "$m"; then log "$m: already in the cache"; continue; fi
    local start
    start=$(date +%s)
    "module_$m"
    record_time "$m" total $(($(date +%s) - start))
  done
  log "all modules built in $((($(date +%s) - total_start) / 60)) min; cache $(du -sh --exclude=.work "$cache" | cut -f1)"
  log "times (seconds) are in $work/times.tsv; the build folders in $work can be deleted"
}

main "$@"; exit $?
