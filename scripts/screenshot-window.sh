#!/usr/bin/env bash
# Takes a screenshot of the main window on a virtual display (Xvfb, no window
# manager, so the window is exactly 680 x 420) and saves it as
# docs/main-window.png. The patcher runs in a fresh temporary folder against
# the bundled demo update server, so the picture shows the news page.
#   scripts/screenshot-window.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
shot=docs/main-window.png

# Always a private virtual display, so the picture does not depend on the desktop.
unset DISPLAY
. scripts/virtual-display.sh
export NO_AT_BRIDGE=1

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zephyr

work=$(mktemp -d)
server_started=no
patcher_pid=
cleanup() {
  [ -n "$patcher_pid" ] && kill "$patcher_pid" 2>/dev/null || true
  [ $server_started = yes ] && scripts/demo-server.sh stop >/dev/null || true
  rm -rf "$work"
  [ -n "${ZEPHYR_XVFB_PID:-}" ] && kill "$ZEPHYR_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
if [ -x scripts/demo-server.sh ] && ! scripts/demo-server.sh status >/dev/null; then
  scripts/demo-server.sh start >/dev/null
  server_started=yes
fi

(cd "$work" && exec "$root/$build/app/zephyr") >"$work/log.txt" 2>&1 &
patcher_pid=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Zephyr BETA$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The main window did not appear; its log:" >&2
  cat "$work/log.txt" >&2
  exit 1
fi
sleep 3  # let the update run settle and the news page render

mkdir -p docs
import -window "$window" "$shot"
echo "Saved $shot"

# Close it the way a user would (Alt-X), then make sure it is gone.
xdotool windowfocus --sync "$window" key alt+x 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$patcher_pid" 2>/dev/null || break
  sleep 0.1
done
