#!/usr/bin/env bash
# scripts/tsan.sh [BUILD_DIR]: builds the polling thread's tests with ThreadSanitizer and runs
# them (the scheduler and thread tests, and the device polled by the thread against real peers).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
cmake -S . -B "$dir" -G Ninja -DKALVERO_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" --target devices_scheduler_tests devices_peer_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$dir/tests/devices/devices_scheduler_tests"
"$dir/tests/devices/devices_peer_tests"
