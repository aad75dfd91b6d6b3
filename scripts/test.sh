#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
#   scripts/test.sh            all groups
#   ZEPHYR_QUICK=1 scripts/test.sh   only the main build's ctest run
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
. scripts/virtual-display.sh

jobs=$(nproc)
build() {  # build <dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== main build: unit, window and end-to-end tests"
build build
(cd build && ctest -j "$jobs" --output-on-failure -LE bench --timeout 300)

echo "== layout window tests again, under a window manager (openbox)"
(unset DISPLAY; export ZEPHYR_WINDOW_MANAGER=1; . scripts/virtual-display.sh
 cd build && ctest --output-on-failure -L layout --timeout 300)

[ -n "${ZEPHYR_QUICK:-}" ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: tests without a window"
build build-asan -DZEPHYR_GUI=OFF -DZEPHYR_BENCH=OFF -DZEPHYR_SANITIZE=address
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest -j "$jobs" --output-on-failure -L unit --timeout 300)

echo "== ThreadSanitizer: update engine tests"
build build-tsan -DZEPHYR_GUI=OFF -DZEPHYR_BENCH=OFF -DZEPHYR_SANITIZE=thread
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest -j "$jobs" --output-on-failure -L engine --timeout 300)

echo "== ThreadSanitizer: the main frame with its update worker"
cmake -S "$root" -B build-tsan-gui -G Ninja -DZEPHYR_BENCH=OFF -DZEPHYR_SANITIZE=thread >/dev/null
cmake --build build-tsan-gui -j "$jobs" --target update_window_test
(cd build-tsan-gui && \
   TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/update/tsan_gui.supp" \
   ctest --output-on-failure -R '^WorkerWindowTest[.]' --timeout 300)

echo "== fuzzing the update file readers (bounded run)"
build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZEPHYR_GUI=OFF \
  -DZEPHYR_TESTS=ON -DZEPHYR_BENCH=OFF -DZEPHYR_FUZZ=ON
(cd build-fuzz && ctest --output-on-failure -L fuzz --timeout 300)

echo "== Windows build (mingw-w64), tests under Wine"
windows_args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
              -DZEPHYR_GUI=OFF -DZEPHYR_TRANSFER=OFF -DZEPHYR_RELEASE_KEY=)
if command -v ccache >/dev/null; then windows_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
build build-windows "${windows_args[@]}"
(
  # The prefix cmake/wine-run.sh uses. A running server and a booted prefix
  # keep the first test from holding ctest's output open until the end.
  export WINEPREFIX="$root/build-windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  wineserver -p20 2>/dev/null || true  # fails when one is running already, which is as good
  ZEPHYR_WINEPREFIX="$WINEPREFIX" cmake/wine-run.sh wineboot >/dev/null 2>&1
  cd build-windows && ctest -j "$jobs" --output-on-failure -L windows --timeout 300
)

echo "== benchmarks (ratios within one run)"
(cd build && ctest --output-on-failure -L bench --timeout 600)

echo "All tests passed."
