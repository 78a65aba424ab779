#!/usr/bin/env bash
# The page's benchmark (bench/README.md): bench/web/bench.sh [SECONDS [ROUNDS]], after
# tools/web/build.sh --tests. Installs puppeteer-core beside the built scripts when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/web/cmake
[ -f "$build/tests/web/bench.mjs" ] || { echo "bench.sh: run tools/web/build.sh --tests first" >&2; exit 1; }
"$root/tests/web/npm-ci.sh" "$build/tests/web"
exec node "$build/tests/web/bench.mjs" "$build/page" "$build/bench-reference" "$@"
