#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12
# machine. Safe to run again: it installs only what is missing.
# Usage: setup.sh [--windows] [--check]
#   --windows  also what scripts/windows/ needs: the host tools of the Qt
#              cross-build, deb-src entries for its Debian sources, and NSIS
#   --check    installs nothing: names the missing Debian packages and apt
#              sources, and fails if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0
check=0
while (($#)); do
  case "$1" in
    --windows) windows=1 ;;
    --check) check=1 ;;
    *) echo "setup: unknown option $1 (usage: setup.sh [--windows] [--check])" >&2; exit 2 ;;
  esac
  shift
done

packages=(
  # build
  cmake ninja-build pkg-config g++ git
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qcoro-qt6-dev nlohmann-json3-dev libqrcodegencpp-dev
  libgtest-dev libgmock-dev libxtst-dev libxres-dev libx11-dev
  # qmllint, which the unit tests run over the QML modules, and the type
  # description of QtQml (Connections, Binding...) it reads
  qt6-declarative-dev-tools qml6-module-qtqml
  # proxy credentials in the Secret Service
  qtkeychain-qt6-dev
  # QML modules the screens load at run time
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
  # fonts: Latin, Devanagari, colour emoji
  fonts-noto-core fonts-noto-color-emoji fonts-roboto-unhinted
  # icons of the screens (the font file is embedded; the package is its source)
  fonts-material-design-icons-iconfont
  # X11 test bench: virtual display, target windows, peers for benchmarks,
  # a second program on the clipboard
  xvfb xterm xdotool x11-utils x11-xkb-utils xauth xclip
  # an Indic input method in the target windows: IBus with the m17n InScript
  # engines (XIM for xterm, the GTK 3 module for a GTK text view), on a private
  # D-Bus session bus (dbus-daemon), its engine set with gdbus
  ibus ibus-m17n m17n-db ibus-gtk3 dbus-daemon dbus-x11 libglib2.0-bin python3-gi gir1.2-gtk-3.0
  # corporate networks: a forward proxy (with Basic authentication) and a
  # TLS front that buffers the event stream; both run as the test's own processes
  tinyproxy nginx-light openssl
  # a window manager that really minimises windows, for the footprint benchmark
  twm
  # an XEmbed system tray for the tray icon test
  trayer
  # two monitors side by side on one Xvfb screen (xrandr --setmonitor) for the host tests
  x11-xserver-utils
  # the Debian package (cpack -G DEB computes its dependencies with dpkg-shlibdeps)
  dpkg-dev
  # the check that the includes draw no circle (scripts/include_graph.py)
  python3
  # the Windows code: the posix-thread MinGW cross compilers (those of the
  # Windows program too) and Wine
  g++-mingw-w64-x86-64-posix wine64
)

# Node.js and npm for the session database server: Debian's, unless the machine
# already has them (a Node.js from elsewhere bundles its own npm).
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

if ((windows)); then
  packages+=(
    # scripts/windows/build-qt.sh: Debian's Qt 6.4.2 runs the code generators
    # (moc, rcc, qmlcachegen, qsb, ...) of the cross-build; xz unpacks qtdeclarative
    qt6-base-dev-tools qt6-declarative-dev-tools qt6-shadertools-dev qt6-shader-baker xz-utils
    # scripts/windows/installer.sh
    nsis
  )
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_updated=0
apt_update() { ((apt_updated)) || as_root apt-get update -qq; apt_updated=1; }

# ---------------------------------------------------------------- deb-src entries

# build-qt.sh fetches Debian's Qt sources with apt-get source, which needs
# deb-src entries. They are derived from the machine's own deb entries for its
# Debian release, so the sources come from the same archive as the installed
# host Qt.
deb_src_file=/etc/apt/sources.list.d/scriva-deb-src
deb_src_listed() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
deb_src_known() { apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; }

add_deb_src() {
  if ! deb_src_listed; then
    local codename tmp f
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "setup: cannot tell this machine's Debian release from /etc/os-release" >&2; exit 1; }
    tmp=$(mktemp -d)
    # deb822 stanzas whose Types has deb and whose Suites name this release
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v rel="$codename" 'BEGIN { RS = ""; ORS = "\n\n" }
        {
          n = split($0, lines, "\n"); types = 0; suites = 0; enabled = 1; out = ""
          for (i = 1; i <= n; i++) {
            l = lines[i]
            if (l ~ /^#/) continue
            if (l ~ /^Types:/) { if (l ~ /[[:space:]]deb([[:space:]]|$)/) types = 1; l = "Types: deb-src" }
            if (l ~ /^Suites:/ && l ~ ("[[:space:]]" rel "([-[:space:]]|$)")) suites = 1
            if (l ~ /^Enabled:[[:space:]]*no/) enabled = 0
            out = out l "\n"
          }
          if (types && suites && enabled) printf "%s\n", out
        }' "$f" >>"$tmp/sources"
    done
    # one-line entries
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -nE "s/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?([[:space:]]+[^[:space:]]+[[:space:]]+$codename([-][^[:space:]]*)?[[:space:]])/deb-src\1\2/p" \
        "$f" >>"$tmp/list"
    done
    [ -s "$tmp/sources" ] || [ -s "$tmp/list" ] ||
      { echo "setup: no apt entry for Debian $codename found to derive a deb-src entry from" >&2; exit 1; }
    echo "setup: adding deb-src entries for $codename (from this machine's apt sources)"
    [ -s "$tmp/sources" ] && as_root install -m 644 "$tmp/sources" "$deb_src_file.sources"
    [ -s "$tmp/list" ] && as_root install -m 644 "$tmp/list" "$deb_src_file.list"
    rm -rf "$tmp"
  fi
  deb_src_known || apt_update
}

# ---------------------------------------------------------------- Debian packages

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((check)); then
  status=0
  ((${#missing[@]} == 0)) || { echo "setup: missing Debian packages: ${missing[*]}" >&2; status=1; }
  if ((windows)) && ! { deb_src_listed && deb_src_known; }; then
    echo "setup: apt knows no Debian sources (deb-src entries) for qt6-base" >&2
    status=1
  fi
  exit $status
fi

if ((windows)); then add_deb_src; fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The session database server used by the integration tests, the benchmarks and the demo,
# and its tests' own packages: installed again whenever the lockfile changed since.
rtdb=tests/fixtures/rtdb
if ! cmp -s "$rtdb/package-lock.json" "$rtdb/node_modules/.installed-package-lock.json"; then
  (cd "$rtdb" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-package-lock.json)
fi
echo "setup: done"
