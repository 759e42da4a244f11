# Shared by the scripts in tools/: installs what the build needs, then configures and
# builds ZOLT in build/ (or $ZOLT_BUILD_DIR).
set -euo pipefail

ZOLT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZOLT_BUILD_DIR=${ZOLT_BUILD_DIR:-$ZOLT_ROOT/build}
# What building the programs needs; zlib1g-dev lets zolt-convert read gzip-compressed
# patterns. Every caller of zolt_install_missing gets these.
ZOLT_PACKAGES=(build-essential cmake ninja-build pkg-config libncurses-dev zlib1g-dev)
# The web page: emscripten builds it, console-setup-linux has the VGA fonts it shows, and
# librsvg2-bin's rsvg-convert makes the installed app's icons.
ZOLT_WEB_PACKAGES=(emscripten console-setup-linux librsvg2-bin)
# The check of the Debian package: the tools that build it, lintian, autopkgtest, and the
# validators of the desktop entry and the AppStream metadata.
ZOLT_DEBIAN_PACKAGES=(dpkg-dev debhelper devscripts lintian autopkgtest desktop-file-utils appstream)
# The tests and benchmarks besides: tmux for the test inside a real tmux server, man-db for
# the check of the man pages, golly the independent Life program the tests check against and
# the benchmarks time ZOLT beside, chromium for the browser tests of the web page, and Xvfb,
# xdotool, xterm and ImageMagick for zolt in a real xterm (tools/terminals).
ZOLT_TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev tmux man-db
                    golly chromium xvfb xdotool xterm imagemagick "${ZOLT_WEB_PACKAGES[@]}"
                    "${ZOLT_DEBIAN_PACKAGES[@]}")

zolt_install_missing() {
  local missing=() p
  for p in "${ZOLT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} ..."
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "ZOLT needs these Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# zolt_build [extra cmake arguments...]
zolt_build() {
  cmake -S "$ZOLT_ROOT" -B "$ZOLT_BUILD_DIR" -G Ninja "$@" >/dev/null
  cmake --build "$ZOLT_BUILD_DIR"
}

# zolt_games_directory LINES: prints the directory tools/play plays in for a screen of LINES
# (43 or 25), under the build directory; the first time, it is filled with a copy of the
# pattern library for that screen.
zolt_games_directory() {
  local games=$ZOLT_BUILD_DIR/play/$1
  if [ ! -d "$games" ]; then
    rm -rf "$games.new"
    mkdir -p "$games.new"
    cp "$ZOLT_ROOT/patterns/library/$1/"*.ZOL "$games.new/"
    mv "$games.new" "$games"
  fi
  echo "$games"
}
