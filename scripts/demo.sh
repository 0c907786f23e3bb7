#!/usr/bin/env bash
# Installs what the programs need, builds the two programs and the demo tool (not the tests),
# lays out a demo program folder and starts Kalvero on it; with --raport, starts the report
# program on the demo's report tree instead.
set -euo pipefail
program=kalvero
if [ "${1:-}" = "--raport" ]; then
  program=raport
fi
cd "$(dirname "$0")/.."
scripts/deps.sh
# A build folder that already holds the tests keeps them; a new one is made without (GoogleTest
# and the test tools are not installed for the demo).
tests=-DKALVERO_TESTS=OFF
if grep -qs '^KALVERO_TESTS:BOOL=ON' build/CMakeCache.txt; then
  tests=-DKALVERO_TESTS=ON
fi
cmake -S . -B build -G Ninja "$tests" >/dev/null
cmake --build build -j "$(nproc)" --target kalvero raport kalvero-demo
exe=build/kalvero/app/kalvero
demo=build/demo
# The demo folder is laid out once; later runs keep what was changed in it.
# Remove build/demo to start afresh.
if [ ! -f "$demo/Kalvero.ini" ]; then
  build/tools/kalvero-demo/kalvero-demo "$demo" >/dev/null
fi
# The web view's pages and the report program come with Kalvero: the folder needs neither.
raport=build/raport/ui/raport
# Without a display the program runs offscreen (it keeps polling until it is stopped).
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running offscreen. Stop it with Ctrl+C."
  export QT_QPA_PLATFORM=offscreen
fi
if [ "$program" = raport ]; then
  echo "Raport on $demo: the report tree \"Demo\" reads $demo/Demo/DANE (the last day's samples, and what"
  echo "Kalvero has archived since)."
  exec "$raport" --program-folder "$demo"
fi
echo "Kalvero on $demo (devices in test mode). \"Plik\", \"Logowanie..\" as ADMIN with any password,"
echo "then \"Opcje\", \"Tryb Edycji\" to edit; the default level lets anybody close the program."
exec "$exe" --program-folder "$demo"
