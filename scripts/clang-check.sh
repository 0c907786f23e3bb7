#!/usr/bin/env bash
# scripts/clang-check.sh [BUILD_DIR]: builds the fuzz targets, the two programs and the tools with
# clang (the compiler of scripts/fuzz.sh) under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-clang and replays every fuzz target's seeds, so a tree that only GCC takes fails
# here, not on the day somebody fuzzes or builds with clang. JOBS (default: the number of
# processors) bounds the build's parallel jobs. (--all, which once added the programs and tools,
# is still taken and changes nothing.)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--all" ]; then
  shift
fi
dir=${1:-build-clang}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKALVERO_TESTS=ON -DKALVERO_BENCH=OFF \
  -DKALVERO_SANITIZE=ON >/dev/null
mapfile -t targets < <(cut -d'|' -f1 "$dir/fuzz-targets.txt" | grep .)
targets+=(kalvero raport kalvero-cfg kalvero-demo raport-walk)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$dir" -R '\.seeds$' -j "$(nproc)" --output-on-failure
