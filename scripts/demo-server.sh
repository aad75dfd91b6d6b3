#!/usr/bin/env bash
# The bundled demo update server: lighttpd serving the demo (demo/server) on
# the address a build is made for, by default http://127.0.0.1:8642.
#   scripts/demo-server.sh start    start it, unless it already answers
#   scripts/demo-server.sh stop     stop the server that this script started
#   scripts/demo-server.sh status   exit 0 when it answers, 3 when it does not
# The address: $ZEPHYR_SERVER_ROOT, else the server root of the build folder
# $ZEPHYR_BUILD (default: build) when it has been configured, else the default.
# It must be a loopback http root with a port (http://127.0.0.1:8650). For
# another root than the default the demo is laid out anew with its file
# addresses on that root and signed with the demo key by the build's
# zephyr-publish (demo/make_demo_server.py).
# Configuration, pid file, logs and the laid-out demo live in
# $ZEPHYR_DEMO_STATE (default: a folder per user and port in the temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEPHYR_BUILD:-$root/build}
server_root=${ZEPHYR_SERVER_ROOT:-}
if [ -z "$server_root" ] && [ -f "$build/CMakeCache.txt" ]; then
  server_root=$(sed -n 's/^ZEPHYR_SERVER_ROOT:[A-Z]*=//p' "$build/CMakeCache.txt")
fi
server_root=${server_root:-http://127.0.0.1:8642}
if [[ ! $server_root =~ ^http://(127\.[0-9]+\.[0-9]+\.[0-9]+|localhost):([0-9]+)/?$ ]]; then
  echo "The demo server runs only on a loopback http address with a port, not $server_root" >&2
  exit 2
fi
host=${BASH_REMATCH[1]}
port=${BASH_REMATCH[2]}
state_default=${TMPDIR:-/tmp}/zephyr-demo-server-$(id -u)
[ "$port" = 8642 ] || state_default=$state_default-$port
state=${ZEPHYR_DEMO_STATE:-$state_default}
docroot=$state/docroot
pidfile=$state/lighttpd.pid
probe=http://$host:$port/zephyr/1/serverconfig.cfg

answers() {  # the demo server answers with its configuration
  [ "$(curl -s -o /dev/null -m 3 -w '%{http_code}' "$probe" 2>/dev/null)" = 200 ]
}

port_busy() {  # something accepts connections on the port
  (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null
}

our_pid() {  # pid of the lighttpd this script started, if it still runs
  local pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = lighttpd ] || return 1
  echo "$pid"
}

write_config() {
  cat >"$state/lighttpd.conf" <<EOF
server.document-root = "$docroot"
server.bind          = "$host"
server.port          = $port
server.errorlog      = "$state/error.log"
# Only the access log module: without mod_dirlisting and mod_indexfile a
# folder URL answers 403, never a listing.
server.modules       = ( "mod_accesslog" )
accesslog.filename   = "$state/access.log"
server.follow-symlink = "disable"
mimetype.assign = (
  ".html" => "text/html; charset=utf-8",
  ".cfg"  => "text/plain; charset=utf-8",
  ".txt"  => "text/plain; charset=utf-8",
  ".gam"  => "text/plain; charset=utf-8",
  ""      => "application/octet-stream",
)
EOF
}

start() {
  if answers; then
    echo "Demo server already answers on http://$host:$port/"
    return 0
  fi
  if port_busy; then
    echo "Port $port on $host is taken by another program; stop it first." >&2
    return 1
  fi
  command -v lighttpd >/dev/null || { echo "lighttpd is missing: run scripts/install-deps.sh" >&2; return 1; }
  mkdir -p "$state"
  local publisher=()
  [ -x "$build/app/zephyr-publish" ] && publisher=(--publisher "$build/app/zephyr-publish")
  python3 "$root/demo/make_demo_server.py" "$server_root" "$docroot" "${publisher[@]}"
  write_config
  lighttpd -tt -f "$state/lighttpd.conf" >/dev/null
  # -D keeps lighttpd in the foreground of its own session, so its pid is ours to stop.
  setsid lighttpd -D -f "$state/lighttpd.conf" >>"$state/lighttpd.out" 2>&1 </dev/null 9>&- &
  local pid=$!
  echo "$pid" >"$pidfile"
  # On a busy machine the child may take a while to become lighttpd and to
  # listen: wait for as long as the process lives, up to 30 s.
  for _ in $(seq 300); do
    if answers; then
      echo "Demo server started on http://$host:$port/ (serving $docroot)"
      return 0
    fi
    [ -e "/proc/$pid" ] || break
    sleep 0.1
  done
  echo "The demo server did not start; see $state/error.log and $state/lighttpd.out" >&2
  kill "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  return 1
}

stop() {
  local pid
  if pid=$(our_pid); then
    kill "$pid"
    for _ in $(seq 50); do
      [ -e "/proc/$pid" ] || break
      sleep 0.1
    done
    [ -e "/proc/$pid" ] && kill -9 "$pid" 2>/dev/null || true
    echo "Demo server stopped."
  fi
  rm -f "$pidfile"
  if port_busy; then
    echo "Something not started by this script still listens on $host:$port." >&2
    return 1
  fi
}

# Starts and stops from several scripts at once (other build trees share the
# state folder) take turns: a start that lost the race for the port must not
# drop the pid file of the server that won it.
take_turn() {
  mkdir -p "$state"
  exec 9>"$state/script.lock"
  flock -w 120 9
}

case "${1:-}" in
  start) take_turn; start ;;
  stop) take_turn; stop ;;
  status)
    if answers; then echo "Demo server answers on http://$host:$port/"; else echo "Demo server is not running."; exit 3; fi ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
