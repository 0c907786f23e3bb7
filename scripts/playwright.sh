#!/usr/bin/env bash
# Installs the browser driver library (playwright-core, from npm) into a folder, once; the
# browser itself is Debian's chromium (scripts/deps.sh).
set -euo pipefail
dir=${1:-build/tools/playwright}
if [ -f "$dir/node_modules/playwright-core/package.json" ]; then
  exit 0
fi
mkdir -p "$dir"
npm install --silent --no-audit --no-fund --prefix "$dir" playwright-core >/dev/null
