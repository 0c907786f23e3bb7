#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo program folder and starts Kalvero on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exe=build/kalvero/shell/kalvero
if [ ! -x "$exe" ]; then
  echo "The Kalvero program itself is not part of this build yet; the libraries, tools and tests are built under build/."
  exit 0
fi
exec "$exe"
