#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [NAME_FILTER]: builds the fuzz targets with clang, libFuzzer,
# ASan and UBSan into build-fuzz and runs each for SECONDS (default 60), starting from a copy
# of its seed corpus. JOBS (default: the number of processors) bounds the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
filter=${2:-}
scripts/deps.sh --tests
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DKALVERO_FUZZ=ON -DKALVERO_SANITIZE=ON \
  -DKALVERO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
while IFS='|' read -r name exe corpus; do
  [ -n "$name" ] || continue
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  work=$(mktemp -d)
  [ -n "$corpus" ] && [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name (${secs}s)"
  if ! "$exe" -max_total_time="$secs" -rss_limit_mb=4096 "$work" >"$work.log" 2>&1; then
    status=1
    tail -40 "$work.log"
  else
    tail -2 "$work.log"
  fi
  rm -rf "$work" "$work.log"
done < build-fuzz/fuzz-targets.txt
exit $status
