#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Extra arguments go to ctest.
# Then the fuzz targets are built with clang and replay their seeds, and clang checks every other
# unit with -fsyntax-only (scripts/clang-check.sh), so a tree that one of the two compilers
# refuses fails here.
# A failing test is run once more, so a busy machine does not fail the run; the tests that
# passed only on that second run are listed at the end: an intermittent fault to mend.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
scripts/build.sh build -DKALVERO_TESTS=ON
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir build -j "$(nproc)" --output-on-failure --timeout 300 --repeat until-pass:2 "$@" 2>&1 |
  tee "$log" || status=$?
# ctest prints one result line per run: "Test #12: Name ....***Failed" then "Test #12: Name .... Passed".
second=$(awk '/Test +#[0-9]+: / {
                for (i = 1; i < NF; i++) if ($i ~ /^#[0-9]+:$/) { name = $(i + 1); break }
                if ($0 ~ /\*\*\*/) failed[name] = 1
                else if ($0 ~ /Passed +[0-9.]+ sec/) passed[name] = 1
              }
              END { for (n in failed) if (n in passed) print n }' "$log" | sort)
if [ -n "$second" ]; then
  echo
  echo "Passed only on the second run (intermittent; mend them):"
  printf '  %s\n' $second
fi
echo
echo "Clang build of the fuzz targets, the seed replays and every other unit checked (scripts/clang-check.sh):"
scripts/clang-check.sh || status=$?
exit "$status"
