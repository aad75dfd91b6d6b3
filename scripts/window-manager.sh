# Sourced with DISPLAY set: starts openbox on that display and returns once it
# manages windows (the root window names its supporting check window). The
# window manager stops with the display.
openbox --sm-disable >/dev/null 2>&1 &
ZEPHYR_WM_PID=$!
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$ZEPHYR_WM_PID" 2>/dev/null || break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "openbox did not start on $DISPLAY" >&2
  exit 1
fi
