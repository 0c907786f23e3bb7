#!/usr/bin/env bash
# scripts/clang-check.sh [BUILD_DIR]: builds the fuzz targets, the two programs and the tools with
# clang (the compiler of scripts/fuzz.sh) under AddressSanitizer and UndefinedBehaviorSanitizer,
# then replays every fuzz target's seeds. A tree that only GCC takes fails here, not on the day
# somebody fuzzes. JOBS (default: the number of processors) bounds the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-clang}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKALVERO_TESTS=ON -DKALVERO_BENCH=OFF \
  -DKALVERO_SANITIZE=ON >/dev/null
mapfile -t fuzz_targets < <(cut -d'|' -f1 "$dir/fuzz-targets.txt" | grep .)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${fuzz_targets[@]}" kalvero raport kalvero-cfg \
  kalvero-demo raport-walk
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$dir" -R '\.seeds$' -j "$(nproc)" --output-on-failure
