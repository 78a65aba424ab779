#!/usr/bin/env bash
# Sets up and plays pelk on Debian/Ubuntu: installs what is missing, builds a Release build,
# starts the game.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPELK_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target pelk
exec build/release/pelk "$@"
