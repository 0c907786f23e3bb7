#!/usr/bin/env bash
# scripts/check-layers.sh [ROOT]: checks that no #include runs up the house.
#
# Each program is a list of floors, bottom first; a line may hold several folders. A source file
# may include headers of its own folder and of folders on lower floors of its program; folders
# on one floor do not include each other, so no two folders can come to need each other.
# platform/ and common/ are the bottom of both programs. tests/, bench/, fuzz/ and tools/ stand
# on top of everything and are not checked. A folder of kalvero/ or raport/ that holds sources
# must be on a floor. A wall keeps a folder from headers of its own floor that it must not
# reach. Prints every include that breaks this and fails when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

kalvero_floors='
platform
common
kalvero/strings
kalvero/model
kalvero/comm kalvero/archive kalvero/users
kalvero/devices
kalvero/links
kalvero/editor
kalvero/frame
kalvero/alarms kalvero/events kalvero/harm kalvero/devdialogs kalvero/studio kalvero/screens
kalvero/views kalvero/web
kalvero/app
'
# Walls: a folder, then the headers that no file under it may include. The screen elements reach
# their window through TDesignedWindow and the screens services, never the window or designer.
kalvero_walls='
kalvero/screens/elements kalvero/screens/Okno.h kalvero/screens/Designer.h
'
raport_floors='
platform
common
raport/core
raport/output
raport/ui
'

dirs=()
for d in platform common kalvero raport; do
  [ -d "$d" ] && dirs+=("$d")
done
if [ ${#dirs[@]} -eq 0 ]; then
  echo "check-layers: no source folders under $(pwd)" >&2
  exit 2
fi

# grep prints FILE:LINE:TEXT; a tree without includes is no fault.
faults=$( { grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' --include='*.inc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${dirs[@]}" || true; } |
  awk -v kalvero="$kalvero_floors" -v raport="$raport_floors" -v walls="$kalvero_walls" '
    function load(program, text,   lines, n, i, words, c, j, f) {
      n = split(text, lines, "\n")
      f = 0
      for (i = 1; i <= n; i++) {
        c = split(lines[i], words, " ")
        if (c == 0) continue
        f++
        for (j = 1; j <= c; j++) { floor[program, words[j]] = f; folders[program, words[j]] = 1 }
      }
    }
    # The longest folder of the program that holds path, or "".
    function folder(program, path,   key, parts, best) {
      best = ""
      for (key in folders) {
        split(key, parts, SUBSEP)
        if (parts[1] == program && index(path, parts[2] "/") == 1 && length(parts[2]) > length(best))
          best = parts[2]
      }
      return best
    }
    function top(path,   t) { t = path; sub(/\/.*/, "", t); return t }
    # The folder of a wall that keeps file from inc, or "".
    function walled(file, inc,   key, parts) {
      for (key in wall) {
        split(key, parts, SUBSEP)
        if (parts[2] == inc && index(file, parts[1] "/") == 1)
          return parts[1]
      }
      return ""
    }
    BEGIN {
      load("kalvero", kalvero)
      load("raport", raport)
      n = split(walls, lines, "\n")
      for (i = 1; i <= n; i++) {
        c = split(lines[i], words, " ")
        for (j = 2; j <= c; j++) wall[words[1], words[j]] = 1
      }
      project["platform"] = project["common"] = project["kalvero"] = project["raport"] = 1
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      lineno = rest; sub(/:.*/, "", lineno)
      if (!match(rest, /["<][^">]+[">]/)) next
      inc = substr(rest, RSTART + 1, RLENGTH - 2)
      if (!(top(inc) in project)) next
      # platform/ and common/ are the same bottom floors in both programs.
      program = top(file) == "raport" ? "raport" : "kalvero"
      from = folder(program, file)
      to = folder(program, inc)
      where = file ":" lineno ": "
      if (from == "") {
        print file ": a folder on no floor of " program
      } else if (to == "") {
        print where "includes " inc ", which is on no floor of " program
      } else if (from != to && floor[program, to] == floor[program, from]) {
        print where from " includes " inc " of " to ", a folder on its own floor"
      } else if (floor[program, to] > floor[program, from]) {
        print where from " includes " inc " of " to ", a floor above it"
      } else if (program == "kalvero" && (w = walled(file, inc)) != "") {
        print where "includes " inc ", which a wall keeps from " w
      }
    }
  ' | sort -u | sort -t: -k1,1 -k2,2n)
if [ -n "$faults" ]; then
  printf '%s\n' "$faults"
  echo "check-layers: includes run up the house (the floors are in scripts/check-layers.sh)"
  exit 1
fi
echo "check-layers: no include runs up the house"
