#!/usr/bin/env bash
# Builds the patcher and starts it. (The bundled demo server and demo game
# folder are prepared here once they exist.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/virtual-display.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target zephyr
exec build/app/zephyr
