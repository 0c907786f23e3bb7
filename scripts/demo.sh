#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo program folder and starts Kalvero on it;
# with --raport, starts the report program on the demo's report tree instead.
set -euo pipefail
program=kalvero
if [ "${1:-}" = "--raport" ]; then
  program=raport
fi
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exe=build/kalvero/shell/kalvero
demo=build/demo
# The demo folder is laid out once; later runs keep what was changed in it.
# Remove build/demo to start afresh.
if [ ! -f "$demo/Kalvero.ini" ]; then
  build/tools/kalvero-demo/kalvero-demo "$demo" >/dev/null
fi
# The web view's pages (the web root HTML1 of the program folder); changed pages are kept.
mkdir -p "$demo/HTML1"
cp -n kalvero/web/html1/* "$demo/HTML1/"
# "Program Raport" starts the report program from the program folder.
raport=$(find build/raport -maxdepth 3 -type f -name raport -perm -u+x 2>/dev/null | head -n1 || true)
if [ -n "$raport" ]; then
  ln -sf "$(pwd)/$raport" "$demo/raport"
fi
# Without a display the program runs offscreen (it keeps polling until it is stopped).
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running offscreen. Stop it with Ctrl+C."
  export QT_QPA_PLATFORM=offscreen
fi
if [ "$program" = raport ]; then
  echo "Raport on $demo: the report tree \"Demo\" reads $demo/Demo/DANE (run the demo first so that it has data)."
  exec "$raport" --program-folder "$demo"
fi
echo "Kalvero on $demo (devices in test mode). Log in as ADMIN with any password to edit;"
echo "the default level lets anybody close the program."
exec "$exe" --program-folder "$demo"
