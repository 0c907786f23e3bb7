#!/usr/bin/env bash
# scripts/clang-check.sh [--all] [BUILD_DIR]: builds the fuzz targets with clang (the compiler of
# scripts/fuzz.sh) under AddressSanitizer and UndefinedBehaviorSanitizer and replays every fuzz
# target's seeds, so a tree that only GCC takes fails here, not on the day somebody fuzzes.
# --all builds the two programs and the tools with clang too; scripts/test.sh leaves that out, as
# it would double the clang build's time. JOBS (default: the number of processors) bounds the
# build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
  shift
fi
dir=${1:-build-clang}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKALVERO_TESTS=ON -DKALVERO_BENCH=OFF \
  -DKALVERO_SANITIZE=ON >/dev/null
mapfile -t targets < <(cut -d'|' -f1 "$dir/fuzz-targets.txt" | grep .)
if [ "$all" = 1 ]; then
  targets+=(kalvero raport kalvero-cfg kalvero-demo raport-walk)
fi
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$dir" -R '\.seeds$' -j "$(nproc)" --output-on-failure
