# Sourced by the other scripts: when no display is set, start a virtual one
# (Xvfb) for the rest of the script and stop it on exit.
# Xvfb picks a free display number itself (-displayfd) and reports it once it
# accepts clients, so two scripts started together never share or race for
# one display, and nobody connects before the server is ready.
# With ZEPHYR_WINDOW_MANAGER=1 an openbox window manager runs on it too
# (started and awaited by scripts/window-manager.sh).
if [ -z "${DISPLAY:-}" ]; then
  zephyr_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$zephyr_display_file" >/dev/null 2>&1 &
  ZEPHYR_XVFB_PID=$!
  for _ in $(seq 300); do
    [ -s "$zephyr_display_file" ] && break
    kill -0 "$ZEPHYR_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$zephyr_display_file" ]; then
    echo "Xvfb did not start" >&2
    rm -f "$zephyr_display_file"
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$zephyr_display_file")"
  rm -f "$zephyr_display_file"
  trap 'kill "$ZEPHYR_XVFB_PID" 2>/dev/null || true' EXIT
  if [ "${ZEPHYR_WINDOW_MANAGER:-}" = 1 ]; then
    . "$(dirname "${BASH_SOURCE[0]}")/window-manager.sh"
  fi
fi
