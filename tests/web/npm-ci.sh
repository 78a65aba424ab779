#!/usr/bin/env bash
# Installs the end-to-end cases' node packages (puppeteer-core, pinned by package-lock.json)
# into FOLDER/node_modules, once for each lock file: npm ci FOLDER. npm is installed from
# Debian where node came without it.
set -euo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/packages.sh"
cp "$here/package.json" "$here/package-lock.json" "$folder/"
if cmp -s "$folder/package-lock.json" "$folder/node_modules/.pelk-lock.json"; then exit 0; fi
command -v npm >/dev/null || pelk_install_packages npm
(cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
cp "$folder/package-lock.json" "$folder/node_modules/.pelk-lock.json"
