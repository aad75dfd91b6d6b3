#!/bin/sh
# Runs a Windows program under Wine with a private prefix inside the build
# folder that holds the program (the nearest folder above it with a
# CMakeCache.txt), so nothing is written to the home folder. Quiet: no Wine
# debug output, no Mono or Gecko installation prompts, no display.
# Without address randomization: Wine needs a few fixed addresses free, and
# with randomization the kernel now and then puts something there, and Wine
# ends at once ("failed to map the shared user data"), with nothing printed.
#   wine-run.sh <program.exe> [arguments...]
set -e
dir=$(cd "$(dirname "$1")" && pwd)
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
[ "$dir" = / ] && dir=$(pwd)
export WINEPREFIX="${ZEPHYR_WINEPREFIX:-$dir/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec setarch "$(uname -m)" -R wine "$@"
