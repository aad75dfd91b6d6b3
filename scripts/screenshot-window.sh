#!/usr/bin/env bash
# Takes a screenshot of the main window as a user sees it on a desktop: on a
# virtual display (Xvfb) with a window manager (openbox), title bar included,
# and saves it as docs/main-window.png. The patcher runs in a fresh temporary folder against
# the bundled demo update server, so the picture shows the news page.
#   scripts/screenshot-window.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
shot=docs/main-window.png

# Always a private virtual display, so the picture does not depend on the desktop.
unset DISPLAY
export ZEPHYR_WINDOW_MANAGER=1
. scripts/virtual-display.sh
export NO_AT_BRIDGE=1

export ZEPHYR_BUILD=$root/$build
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
# Let the update run end: the log's last line (shoot-window.sh then waits
# for the news page to render).
for _ in $(seq 300); do
  grep -qE '^(Congratulations|\*\*\* |Latest ZP version: )' "$work/log.txt" && break
  sleep 0.1
done
mkdir -p docs
scripts/shoot-window.sh "$window" "$shot"
echo "Saved $shot"

# Close it the way a user would (Alt-X), then make sure it is gone.
xdotool windowfocus --sync "$window" key alt+x 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$patcher_pid" 2>/dev/null || break
  sleep 0.1
done
