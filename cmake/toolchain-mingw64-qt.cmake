# The whole program for x86_64 Windows, cross-built on Linux with MinGW-w64
# (posix threads) against the Qt cache that scripts/windows/build-qt.sh makes:
# Qt's own toolchain file from the cache, which loads the cache's compiler
# settings. The Qt-free Windows code under test uses toolchain-mingw64.cmake.
if(NOT SCRIVA_QT_MINGW_CACHE)
  if(DEFINED ENV{SCRIVA_QT_MINGW_CACHE})
    set(SCRIVA_QT_MINGW_CACHE "$ENV{SCRIVA_QT_MINGW_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(SCRIVA_QT_MINGW_CACHE "$ENV{XDG_CACHE_HOME}/scriva/qt-6.4.2-mingw64")
  else()
    set(SCRIVA_QT_MINGW_CACHE "$ENV{HOME}/.cache/scriva/qt-6.4.2-mingw64")
  endif()
endif()
set(SCRIVA_QT_MINGW_CACHE "${SCRIVA_QT_MINGW_CACHE}" CACHE PATH "Qt for MinGW, made by scripts/windows/build-qt.sh")
# try_compile projects read this file again: hand them the same cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SCRIVA_QT_MINGW_CACHE)

set(_scriva_qt_toolchain "${SCRIVA_QT_MINGW_CACHE}/lib/cmake/Qt6/qt.toolchain.cmake")
if(NOT EXISTS "${SCRIVA_QT_MINGW_CACHE}/.stamps/qcoro" OR NOT EXISTS "${_scriva_qt_toolchain}")
  message(FATAL_ERROR "No complete Qt for MinGW in ${SCRIVA_QT_MINGW_CACHE}. "
    "Make it with: bash scripts/windows/build-qt.sh (about an hour on two idle cores, the first time; "
    "another folder with --cache DIR and -DSCRIVA_QT_MINGW_CACHE=DIR)")
endif()
include("${_scriva_qt_toolchain}")

# qrcodegen's pkg-config file is in the cache; never the build machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${SCRIVA_QT_MINGW_CACHE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
