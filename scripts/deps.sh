#!/usr/bin/env bash
# Installs the Debian packages that are missing.
#   scripts/deps.sh           what building and running the two programs and the demo tool needs
#   scripts/deps.sh --tests   that, and what the tests, benchmarks and fuzzing need
set -euo pipefail

# Needed to build and run the programs (Kalvero, Raport) and the demo tool.
program_pkgs=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-translations-l10n
  libsqlite3-dev libxlsxwriter-dev libmicrohttpd-dev
  # the keyboard's state on X (Esc held down)
  libxcb1-dev
  fonts-dejavu-core
  # the README's walk-through reads the archive and the LinkTCP server with these
  sqlite3 socat
)

# Needed only by the tests, benchmarks and fuzz targets.
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev
  clang libclang-rt-14-dev lld
  python3 libmodbus-dev mbpoll python3-pymodbus
  python3-openpyxl python3-pil poppler-utils
  fp-compiler
  curl chromium nodejs
  libcpp-httplib-dev
  # an X session with a window manager, for the windows that open by themselves
  xvfb openbox libxcb-xtest0-dev
)

pkgs=("${program_pkgs[@]}")
if [ "${1:-}" = "--tests" ]; then
  pkgs+=("${test_pkgs[@]}")
  # npm drives the browser tests; a Node.js from elsewhere may bring its own.
  command -v npm >/dev/null 2>&1 || pkgs+=(npm)
fi
missing=()
for p in "${pkgs[@]}"; do
  [[ "$(dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null)" == *"install ok installed"* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
