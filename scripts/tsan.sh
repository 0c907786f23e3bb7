#!/usr/bin/env bash
# scripts/tsan.sh [BUILD_DIR]: builds the tests of the code that runs on threads of its own with
# ThreadSanitizer and runs them: the polling thread (scheduler and thread tests, the devices
# polled by the thread against real peers), the LinkTCP and DDE links and servers, and the web
# view (its request handling and the server's workers, the GUI side). JOBS (default: the number
# of processors) bounds the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
tests=(
  tests/devices/devices_scheduler_tests
  tests/devices/devices_peer_tests
  tests/links/links_text_tests
  tests/links/links_lists_tests
  tests/links/links_tcp_tests
  tests/links/links_tcp_limits_tests
  tests/links/links_port_mode_tests
  tests/links/links_dde_wire_tests
  tests/links/links_dde_tests
  tests/links/links_dde_lists_tests
  tests/links/links_part_tests
  tests/web/web_request_test
  tests/web/web_gui_test
)
cmake -S . -B "$dir" -G Ninja -DKALVERO_TSAN=ON -DKALVERO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target "${tests[@]##*/}"
# The web GUI test starts curl from a process that already runs threads; the child only execs.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
for t in "${tests[@]}"; do
  echo "== ${t##*/}"
  "$dir/$t"
done
