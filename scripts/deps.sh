#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
pkgs=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 socat libmodbus-dev mbpoll python3-pymodbus
  libxlsxwriter-dev python3-openpyxl
  fp-compiler
  qt6-svg-dev poppler-utils fonts-dejavu-core
  libcpp-httplib-dev curl chromium nodejs python3-pil
)
missing=()
# npm drives the browser tests; a Node.js from elsewhere may bring its own.
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
