#!/usr/bin/env bash
# Builds the patcher, starts the bundled demo update server when it is not
# running, prepares a demo Half-Life folder (build/demo-game/half-life) and runs
# the patcher in its "zp" folder, so you watch it update the demo add-on.
# Run it again and the patcher finds nothing newer.
#   scripts/run.sh                 run the patcher on the demo game folder
#   scripts/run.sh --reset         start over from a fresh demo game folder
#   scripts/run.sh --update-docs   also copy the screenshot to docs/demo-run.png
# With a display the window stays open until you close it. Without one the
# patcher runs on a virtual display with a window manager: the log is printed,
# a screenshot of the finished window (title bar included) is saved as
# build/demo-run.png, and the window is closed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -z "${DISPLAY:-}" ] && export ZEPHYR_WINDOW_MANAGER=1
. scripts/virtual-display.sh
root=$PWD
export ZEPHYR_BUILD=$root/build

reset=no update_docs=no
for arg in "$@"; do
  case $arg in
    --reset) reset=yes ;;
    --update-docs) update_docs=yes ;;
    *) echo "usage: $0 [--reset] [--update-docs]" >&2; exit 2 ;;
  esac
done

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target zephyr

server_started=no
patcher_pid=
cleanup() {
  [ -n "$patcher_pid" ] && kill "$patcher_pid" 2>/dev/null || true
  [ $server_started = yes ] && scripts/demo-server.sh stop >/dev/null || true
  [ -n "${ZEPHYR_XVFB_PID:-}" ] && kill "$ZEPHYR_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
if ! scripts/demo-server.sh status >/dev/null; then
  scripts/demo-server.sh start
  server_started=yes
fi

game=build/demo-game/half-life
[ $reset = yes ] && rm -rf build/demo-game
python3 demo/prepare_game.py "$game"
echo "Running the patcher in $game/zp"
echo

# The GTK accessibility bridge only complains on a display without a session bus.
export NO_AT_BRIDGE=1

if [ -z "${ZEPHYR_XVFB_PID:-}" ]; then
  (cd "$game/zp" && "$root/build/app/zephyr")
  exit
fi

log=build/demo-run.log
shot=build/demo-run.png
: >"$log"
(cd "$game/zp" && exec "$root/build/app/zephyr") >"$log" &
patcher_pid=$!
tail -n +1 -f --pid="$patcher_pid" "$log" &
tail_pid=$!

# The log's last line tells when the run is over: the congratulation (or the
# failed-files note) after an update; the version line when nothing is newer;
# the worker's error line when the server could not be reached.
finished() {
  grep -qE '^(Congratulations, your ZP has been updated!|\*\*\* Some files could not be updated|\*\*\* The server config file is damaged)' "$log" && return 0
  if ! grep -q '^#: ' "$log"; then
    grep -q '^Latest ZP version: ' "$log" && return 0
  fi
  [ "$(grep -c 'download status file' "$log")" -ge 2 ] &&
    [ "$(tail -n 1 "$log")" = "*** There was an error getting the config file - sorry :/" ]
}
outcome=timeout
for _ in $(seq 1200); do
  if finished; then outcome=done; break; fi
  kill -0 "$patcher_pid" 2>/dev/null || { outcome=ended; break; }
  sleep 0.1
done
window=$(xdotool search --onlyvisible --name '^Zephyr BETA$' 2>/dev/null | head -n 1 || true)
if [ -n "$window" ]; then
  scripts/shoot-window.sh "$window" "$shot"
  echo
  echo "Screenshot of the window: $shot"
  if [ $update_docs = yes ]; then
    cp "$shot" docs/demo-run.png
    echo "Copied to docs/demo-run.png"
  fi
  xdotool windowfocus --sync "$window" key alt+x 2>/dev/null || true
fi
for _ in $(seq 50); do
  kill -0 "$patcher_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$patcher_pid" 2>/dev/null || true
wait "$patcher_pid" 2>/dev/null || true
patcher_pid=
wait "$tail_pid" 2>/dev/null || true

case $outcome in
  done)
    if grep -q '^\*\*\* ' "$log"; then
      echo "The patcher reported a problem (see above)." >&2
      exit 1
    fi
    if grep -q '^#: ' "$log"; then
      echo "The demo add-on is up to date now. Run scripts/run.sh again: No Updates Needed!"
    else
      echo "No Updates Needed! (scripts/run.sh --reset starts over from version 1)"
    fi ;;
  ended) echo "The patcher ended before the update finished." >&2; exit 1 ;;
  *) echo "The update did not finish within two minutes." >&2; exit 1 ;;
esac
