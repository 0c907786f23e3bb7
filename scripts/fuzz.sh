#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [NAME_FILTER]: builds the fuzz targets with clang, libFuzzer,
# ASan and UBSan into build-fuzz and runs each for SECONDS (default 60), starting from a copy
# of its seed corpus. Only the fuzz targets (those whose name contains NAME_FILTER) and what
# they link are built, not the rest of the tree. JOBS (default: the number of processors)
# bounds the build's parallel jobs.
# A target may have libFuzzer options of its own: fuzz/<area>/<target>.options, one option a
# line (-max_len=65536), blank lines and lines starting with # left out. They come after the
# options given here, so they win over them.
# Each target's output goes to build-fuzz/logs/<target>.log and the inputs it crashed, leaked or
# timed out on to build-fuzz/artifacts/<target>/ (both kept; build-fuzz is not in git).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
filter=${2:-}
dir=build-fuzz
scripts/deps.sh --tests
# Configuring writes $dir/fuzz-targets.txt: name|executable|seed corpus, one target a line.
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKALVERO_FUZZ=ON -DKALVERO_SANITIZE=ON \
  -DKALVERO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
names=() exes=() corpora=()
while IFS='|' read -r name exe corpus; do
  [ -n "$name" ] || continue
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  names+=("$name") exes+=("$exe") corpora+=("$corpus")
done <"$dir/fuzz-targets.txt"
if [ ${#names[@]} -eq 0 ]; then
  echo "No fuzz target's name contains \"$filter\"; the targets: $(cut -d'|' -f1 "$dir/fuzz-targets.txt" | xargs)" >&2
  exit 2
fi
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${names[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
logs=$(pwd)/$dir/logs
artifacts=$(pwd)/$dir/artifacts
mkdir -p "$logs"
status=0
failed=()
for i in "${!names[@]}"; do
  name=${names[$i]} exe=${exes[$i]} corpus=${corpora[$i]}
  own=()
  for options in fuzz/*/"$name.options"; do
    [ -f "$options" ] || continue
    mapfile -t own < <(sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$options" | grep -v -e '^$' -e '^#' || true)
  done
  work=$(mktemp -d)
  [ -n "$corpus" ] && [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  log=$logs/$name.log
  mkdir -p "$artifacts/$name"
  echo "== $name (${secs}s)${own[*]:+ ${own[*]}}"
  # The prefix ends with a slash: the files go into the folder, named as libFuzzer names them.
  if ! "$exe" -max_total_time="$secs" -rss_limit_mb=4096 -artifact_prefix="$artifacts/$name/" "${own[@]}" \
      "$work" >"$log" 2>&1; then
    status=1
    failed+=("$name")
    tail -40 "$log"
  else
    tail -2 "$log"
  fi
  rm -rf "$work"
done
echo
echo "Logs: $logs/<target>.log; inputs that failed a target: $artifacts/<target>/"
for name in "${failed[@]}"; do
  echo "FAILED $name: $logs/$name.log"
  # libFuzzer names each input it keeps in the log.
  grep -o 'Test unit written to .*' "$logs/$name.log" | sed 's/^Test unit written to /  /' || true
done
exit $status
