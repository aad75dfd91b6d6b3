#!/usr/bin/env bash
# Saves a picture of an X window as the user sees it: with a window manager,
# the frame it draws around the window (title bar, borders) is included. The
# picture is taken once the window stops changing (drawn, page rendered).
#   scripts/shoot-window.sh <window id> <picture.png>
set -euo pipefail
window=$1
out=$2
previous=
for _ in $(seq 50); do
  current=$(import -window "$window" rgb:- 2>/dev/null | md5sum)
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
# Climb from the program's window to the root's child that holds it: the
# window manager's frame, or the window itself when none runs.
top=$window
for _ in $(seq 10); do
  parent=$(xwininfo -tree -id "$top" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  root=$(xwininfo -tree -id "$top" | sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -z "$parent" ] || [ "$parent" = "$root" ] && break
  top=$parent
done
import -window "$top" "$out"
