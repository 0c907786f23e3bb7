#!/usr/bin/env bash
# CheckLayersTest.sh CHECK_SCRIPT: runs the include check on small trees of one file with one
# include each. A case passes when the check passes where it should, or fails naming the file
# with the reason expected.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# file | its include | "ok", or what the check must say about it
while IFS='|' read -r file include expect; do
  [ -n "$file" ] || continue
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/platform/any" "$tree/$(dirname "$file")"
  : >"$tree/platform/any/Any.h"
  printf '#include %s\n' "$include" >"$tree/$file"
  if out=$(bash "$check" "$tree" 2>&1); then
    [ "$expect" = ok ] && continue
    echo "FAIL: $file including $include passed the check; expected: $expect"
  else
    [ "$expect" != ok ] && grep -qF "$file" <<<"$out" && grep -qF "$expect" <<<"$out" && continue
    echo "FAIL: $file including $include; expected: $expect; the check said:"
    printf '  %s\n' "$out"
  fi
  failed=1
done <<'CASES'
kalvero/app/main.cpp|"kalvero/model/System.h"|ok
kalvero/model/System.cpp|"kalvero/model/Zmienna.h"|ok
kalvero/views/Tabele.cpp|"kalvero/screens/FormInspector.h"|ok
kalvero/screens/Okno.cpp|"platform/ansi/Cp1250.h"|ok
raport/ui/OknoGl.cpp|"raport/core/Template.h"|ok
kalvero/model/System.cpp|<QString>|ok
tests/app/MainFormTest.cpp|"kalvero/app/MainForm.h"|ok
kalvero/model/System.cpp|"kalvero/app/MainForm.h"|a floor above it
kalvero/frame/ShellParts.h|<kalvero/screens/Okno.h>|a floor above it
platform/ini/IniFile.cpp|"common/archive/Archive.h"|a floor above it
kalvero/screens/ScreenServices.cpp|"kalvero/studio/DialogStudio.h"|a folder on its own floor
kalvero/model/System.cpp|"kalvero/nowhere/Thing.h"|which is on no floor of kalvero
raport/core/Template.cpp|"kalvero/model/System.h"|which is on no floor of raport
kalvero/nowhere/Thing.cpp|"kalvero/model/System.h"|a folder on no floor of kalvero
kalvero/screens/elements/TitlePage.cpp|"kalvero/screens/DesignedWindow.h"|ok
kalvero/screens/ScreenPart.cpp|"kalvero/screens/Okno.h"|ok
kalvero/screens/elements/navigation/PNavigation.cpp|"kalvero/screens/Okno.h"|which a wall keeps from kalvero/screens/elements
kalvero/screens/elements/TitlePage.cpp|<kalvero/screens/Designer.h>|which a wall keeps from kalvero/screens/elements
CASES
exit $failed
