#!/usr/bin/env bash
# InstallTest.sh BUILD_DIR PREFIX: installs the build into PREFIX (made anew) and checks the
# layout: Kalvero and the report program side by side in bin (Kalvero starts the one beside it
# when the program folder keeps none), the tools beside them, each a program of its own rather
# than a link into the build, nothing else installed, and the tools at work from there on a
# folder the demo tool lays out. Starts neither program.
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expected=(bin/kalvero bin/raport bin/kalvero-cfg bin/kalvero-demo bin/raport-walk)
for f in "${expected[@]}"; do
  if [ -L "$prefix/$f" ] || [ ! -f "$prefix/$f" ] || [ ! -x "$prefix/$f" ]; then
    echo "FAIL: $f is not an executable file of its own"
    fail=1
  fi
done
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$installed" != "$wanted" ]; then
  echo "FAIL: installed files differ from those expected:"
  diff <(echo "$wanted") <(echo "$installed") || true
  fail=1
fi
# Nothing of the build tree is needed at run time.
for f in "${expected[@]}"; do
  if missing=$(ldd "$prefix/$f" 2>&1 | grep 'not found'); then
    echo "FAIL: $f misses libraries: $missing"
    fail=1
  fi
  if grep -E 'RPATH|RUNPATH' <<<"$(readelf -d "$prefix/$f" 2>/dev/null)" | grep -F "$build" >/dev/null; then
    echo "FAIL: $f looks for libraries in the build tree"
    fail=1
  fi
done
# The tools from the prefix: the demo tool lays a folder out, the configuration tool reads it.
# Each tool's output is taken whole before it is looked into: a reader that stops at the first
# line it wants would kill the tool with SIGPIPE, and the tool would seem to have failed.
plant="$prefix/plant"
if ! "$prefix/bin/kalvero-demo" "$plant" >/dev/null; then
  echo "FAIL: kalvero-demo from the prefix"
  fail=1
elif ! dump=$("$prefix/bin/kalvero-cfg" dump "$plant/Demo/Vavizoz.cfg") || ! grep -qx 'load 0' <<<"$dump"; then
  echo "FAIL: kalvero-cfg from the prefix does not read the demo's configuration"
  fail=1
elif ! walk=$("$prefix/bin/raport-walk" "$plant/Demo/zmienne.rap" "$plant/Demo/DANE" "$(date -d '-1 day' +%F)" \
    "$(date -d '+1 day' +%F)") || [ -z "$walk" ]; then
  echo "FAIL: raport-walk from the prefix does not read the demo's archive"
  fail=1
fi
[ "$fail" = 0 ] && echo "install layout: ${expected[*]}"
exit "$fail"
