#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12
# machine. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build pkg-config g++ git
  qt6-base-dev qt6-declarative-dev qcoro-qt6-dev nlohmann-json3-dev libqrcodegencpp-dev
  libgtest-dev libgmock-dev libxtst-dev libx11-dev
  # QML modules the screens load at run time
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
  # fonts: Latin, Devanagari, colour emoji
  fonts-noto-core fonts-noto-color-emoji fonts-roboto-unhinted
  # icons of the screens (the font file is embedded; the package is its source)
  fonts-material-design-icons-iconfont
  # X11 test bench: virtual display, target windows, peers for benchmarks
  xvfb xterm xdotool x11-utils x11-xkb-utils xauth
  # a window manager that really minimises windows, for the footprint benchmark
  twm
  # an XEmbed system tray for the tray icon test
  trayer
  # two monitors side by side on one Xvfb screen (xrandr --setmonitor) for the host tests
  x11-xserver-utils
  # the Debian package (cpack -G DEB computes its dependencies with dpkg-shlibdeps)
  dpkg-dev
  # the Windows code: MinGW cross compiler and Wine
  g++-mingw-w64-x86-64 wine64
)

# Node.js and npm for the session database server: Debian's, unless the machine
# already has them (a Node.js from elsewhere bundles its own npm).
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The session database server used by the integration tests, the benchmarks and the demo,
# and its tests' own packages: installed again whenever the lockfile changed since.
rtdb=tests/fixtures/rtdb
if ! cmp -s "$rtdb/package-lock.json" "$rtdb/node_modules/.installed-package-lock.json"; then
  (cd "$rtdb" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-package-lock.json)
fi
echo "setup: done"
