# Sourced by the other scripts: when no display is set, start a virtual one
# (Xvfb) for the rest of the script and stop it on exit.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    ZEPHYR_XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X${n}" ] && break
      sleep 0.1
    done
    export DISPLAY=":${n}"
    trap 'kill "$ZEPHYR_XVFB_PID" 2>/dev/null || true' EXIT
    break
  done
fi
