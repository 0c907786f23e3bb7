#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
scripts/build.sh build -DKALVERO_TESTS=ON
ctest --test-dir build -j "$(nproc)" --output-on-failure --timeout 300 --repeat until-pass:2 "$@"
