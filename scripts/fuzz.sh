#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [NAME_FILTER]: builds the fuzz targets with clang, libFuzzer,
# ASan and UBSan into build-fuzz and runs each for SECONDS (default 60), starting from a copy
# of its seed corpus. JOBS (default: the number of processors) bounds the build's parallel jobs.
# Each target's output goes to build-fuzz/logs/<target>.log and the inputs it crashed, leaked or
# timed out on to build-fuzz/artifacts/<target>/ (both kept; build-fuzz is not in git).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
filter=${2:-}
scripts/deps.sh --tests
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DKALVERO_FUZZ=ON -DKALVERO_SANITIZE=ON \
  -DKALVERO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
logs=$(pwd)/build-fuzz/logs
artifacts=$(pwd)/build-fuzz/artifacts
mkdir -p "$logs"
status=0
failed=()
while IFS='|' read -r name exe corpus; do
  [ -n "$name" ] || continue
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  work=$(mktemp -d)
  [ -n "$corpus" ] && [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  log=$logs/$name.log
  mkdir -p "$artifacts/$name"
  echo "== $name (${secs}s)"
  # The prefix ends with a slash: the files go into the folder, named as libFuzzer names them.
  if ! "$exe" -max_total_time="$secs" -rss_limit_mb=4096 -artifact_prefix="$artifacts/$name/" "$work" \
      >"$log" 2>&1; then
    status=1
    failed+=("$name")
    tail -40 "$log"
  else
    tail -2 "$log"
  fi
  rm -rf "$work"
done < build-fuzz/fuzz-targets.txt
echo
echo "Logs: $logs/<target>.log; inputs that failed a target: $artifacts/<target>/"
for name in "${failed[@]}"; do
  echo "FAILED $name: $logs/$name.log"
  # libFuzzer names each input it keeps in the log.
  grep -o 'Test unit written to .*' "$logs/$name.log" | sed 's/^Test unit written to /  /' || true
done
exit $status
