#!/usr/bin/env bash
# scripts/clang-check.sh [BUILD_DIR]: builds the fuzz targets with clang (the compiler of
# scripts/fuzz.sh) under AddressSanitizer and UndefinedBehaviorSanitizer into build-clang and
# replays every fuzz target's seeds; every other unit of the tree (the programs, the tools, the
# tests, the benchmarks) is compiled by clang with -fsyntax-only (scripts/clang-syntax.py), once
# the files Qt's moc and the custom commands generate for it exist: parsing alone finds what
# clang refuses, at a fraction of a sanitized build's time. So a tree that only GCC takes fails
# here, not on the day somebody fuzzes or builds with clang; each refused unit is printed with
# clang's messages. JOBS (default: the number of processors) bounds the parallel jobs.
# (--all, which once added the programs and tools, is still taken and changes nothing.)
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the tree hashed as relative ones, so a fresh clone elsewhere reuses what ccache
# kept of another (units whose definitions name the tree's own path still compile anew).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The checks read a precompiled header (scripts/clang-syntax.py); ccache keeps their results only
# when told that the header's macros and time stamps are what it hashed.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
if [ "${1:-}" = "--all" ]; then
  shift
fi
dir=${1:-build-clang}
jobs=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKALVERO_TESTS=ON -DKALVERO_BENCH=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF \
  -DKALVERO_SANITIZE=ON >/dev/null
mapfile -t targets < <(cut -d'|' -f1 "$dir/fuzz-targets.txt" | grep .)
# What the units need before they are parsed: moc's output of every target and the sources rcc
# writes (the targets' own order dependencies would build the programs under ASan as well).
mapfile -t generated < <(ninja -C "$dir" -t targets all |
  sed -n 's/^\([^:]*_autogen\): phony$/\1/p; s/^\([^:]*\.rcc\/qrc_[^:]*\.cpp\):.*/\1/p')
cmake --build "$dir" -j "$jobs" --target "${targets[@]}" "${generated[@]}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(ccache)
fi
status=0
ninja -C "$dir" -t commands "${targets[@]}" "${generated[@]}" |
  python3 scripts/clang-syntax.py "$dir" "$jobs" "${launcher[@]}" || status=$?
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$dir" -R '\.seeds$' -j "$jobs" --output-on-failure || status=$?
exit "$status"
