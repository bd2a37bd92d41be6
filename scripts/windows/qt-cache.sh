# The Qt cache for MinGW, as build-qt.sh makes it and pack-cache.sh packs it:
# where it lies, when it counts as complete, and the name of its packed copy.
# Sourced by those scripts and .ci/run; sets nothing else.

QT_VERSION=6.4.2
# Bump when a module's settings change, so the stamps of an older cache no
# longer count as complete.
SETTINGS_REV=2
qt_cache_modules=(qtbase qrcodegen nlohmann_json qtshadertools qtdeclarative qcoro)

qt_cache_default_dir() { echo "${SCRIVA_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/scriva/qt-$QT_VERSION-mingw64}"; }
qt_cache_default_vendor() { echo "${SCRIVA_VENDOR_DIR:-$1/../shared/vendor}"; }  # project root

# The packed copy in a vendor folder, with its checksum file beside it.
QT_CACHE_ARCHIVE=qt-$QT_VERSION-mingw64-cache.tar.xz
# The cache's own path is written into its CMake, pkg-config and toolchain
# files; the packed copy holds this word instead, which a restore fills in.
QT_CACHE_PLACEHOLDER=@SCRIVA_QT_MINGW_CACHE@

qt_cache_stamp_ok() { [ "$(cat "$1/.stamps/$2" 2>/dev/null)" = "rev=$SETTINGS_REV" ]; }  # cache module

qt_cache_complete() { # cache
  local m
  for m in "${qt_cache_modules[@]}"; do qt_cache_stamp_ok "$1" "$m" || return 1; done
}

# Rewrites every text file under a folder that holds one string so that it holds another.
qt_cache_replace_path() { # dir from to
  local dir=$1
  FROM=$2 TO=$3 bash -c 'grep -rlIZF -- "$FROM" "$1" | xargs -0 -r perl -pi -e "s/\\Q\$ENV{FROM}\\E/\$ENV{TO}/g"' _ "$dir"
}
