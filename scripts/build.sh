#!/usr/bin/env bash
# scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
# JOBS (default: the number of processors) bounds the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the tree hashed as relative ones, so a fresh clone elsewhere reuses what ccache
# kept of another (units whose definitions name the tree's own path still compile anew).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
