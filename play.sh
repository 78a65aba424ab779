#!/usr/bin/env bash
# Sets up and plays pelk on Debian/Ubuntu: installs what is missing, builds a Release build,
# starts the game.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/pelk "$@"
