#!/usr/bin/env bash
# Download benchmark: zephyr-update against the curl program, on a local
# nginx, three workloads (2,000 x 32 KiB plus 256 MiB; 20,000 x 4 KiB; one
# 1 GiB file). Run by hand on a quiet machine; it is not part of the tests.
#
#   bench/download.sh [--runs N] [--port P] [--work DIR]
#
# It builds zephyr-update for http://127.0.0.1:P (no window parts) twice:
# unsigned, which compares the transfer with curl's, and signed with the demo
# key, which also checks every file's SHA-256 against the signed release
# manifest (curl checks nothing). It makes the workloads once in DIR (default
# build-bench/, about 1.4 GiB; 3 GiB free needed while it runs), then for each
# workload rotates the three clients, N runs each (default 5) after one
# untimed warm-up each, every run into an empty folder. Every run is checked:
# every file arrived whole (not an error page), and zephyr-update exited 0
# with the new version recorded. Prints each workload's median times (wall
# clock, and processor time: user + system) and the ratios to curl.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
port=8650
work=$root/build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--port P] [--work DIR]" >&2; exit 2 ;;
  esac
done
server_root=http://127.0.0.1:$port
command -v nginx >/dev/null || PATH=$PATH:/usr/sbin
for tool in nginx curl python3 cmake ninja awk minisign; do
  command -v $tool >/dev/null || { echo "$tool is missing (apt-get install nginx-light curl python3 cmake ninja-build minisign)" >&2; exit 1; }
done
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "Port $port is taken; choose another with --port." >&2
  exit 1
fi

echo "== building zephyr-update for $server_root, unsigned and signed (demo key)"
build_variant() {  # build_variant <folder> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHYR_GUI=OFF \
    -DZEPHYR_TESTS=OFF -DZEPHYR_BENCH=OFF -DZEPHYR_SERVER_ROOT="$server_root" "$@" >/dev/null
  cmake --build "$dir" --target zephyr-update >/dev/null
}
build_variant "$work/build" -DZEPHYR_RELEASE_KEY=
build_variant "$work/build-signed"
zephyr=$work/build/updater/zephyr-update
zephyr_signed=$work/build-signed/updater/zephyr-update

echo "== making the workloads in $work/data (once)"
python3 "$root/bench/workloads.py" make "$work/data" "$server_root" "$root/demo/signing/demo-only-secret.key"

state=$work/server
runs_dir=$work/runs
mkdir -p "$state" "$runs_dir"
chmod 755 "$work" "$work/data"
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
trap 'stop_server; rm -rf "$runs_dir"' EXIT

start_server() {  # start_server <document root>
  # nginx rather than lighttpd: lighttpd 1.4 keeps a descriptor open for every
  # file served on a kept-alive connection until it closes, and answers 403
  # once 20,000 small files exhaust its limit.
  cat >"$state/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  keepalive_timeout 30s;
  default_type application/octet-stream;
  client_body_temp_path $state/body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  server {
    listen 127.0.0.1:$port;
    root $1;
  }
}
CONF
  nginx -c "$state/nginx.conf" -p "$state" >>"$state/nginx.out" 2>&1 </dev/null &
  server_pid=$!
  for _ in $(seq 50); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "$server_root/zephyr/1/status.html")" = 200 ] && return 0
    sleep 0.1
  done
  echo "nginx did not start; see $state/error.log" >&2
  exit 1
}

run_zephyr() {  # run_zephyr <workload folder> <target> [program]; prints "wall cpu"
  local target=$2 program=${3:-$zephyr} times
  mkdir -p "$target"
  printf 1 >"$target/current.cfg"
  sync
  times=$(python3 "$root/bench/workloads.py" time "$target" "$target.log" "$program") \
    || { echo "zephyr-update failed, see $target.log" >&2; exit 1; }
  [ "$(cat "$target/current.cfg")" = 2 ] || { echo "zephyr-update did not record the version" >&2; exit 1; }
  python3 "$root/bench/workloads.py" check "$1/www" "$target" || { echo "zephyr-update: files differ" >&2; exit 1; }
  echo "$times"
}

run_curl() {  # run_curl <workload folder> <target>; prints "wall cpu"
  local target=$2 times
  mkdir -p "$target/data"
  sync
  times=$(python3 "$root/bench/workloads.py" time "$target" "$target.log" curl -s -K "$1/curl.cfg") \
    || { echo "curl failed, see $target.log" >&2; exit 1; }
  python3 "$root/bench/workloads.py" check "$1/www" "$target" || { echo "curl: files differ" >&2; exit 1; }
  echo "$times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(uname -sr); load: $(cut -d' ' -f1-3 /proc/loadavg)"
results=()
# The medians, for bench/plot.gp.
printf '# workload zephyr curl signed zephyr-processor curl-processor\n' >"$work/results.dat"
while read -r name; do
  folder=$work/data/$name
  stop_server
  start_server "$folder/www"
  echo "== $name: warm-up"
  rm -rf "$runs_dir"/*; run_zephyr "$folder" "$runs_dir/z" >/dev/null
  rm -rf "$runs_dir"/*; run_zephyr "$folder" "$runs_dir/s" "$zephyr_signed" >/dev/null
  rm -rf "$runs_dir"/*; run_curl "$folder" "$runs_dir/c" >/dev/null
  z_wall=(); c_wall=(); s_wall=(); z_cpu=(); c_cpu=()
  for i in $(seq "$runs"); do
    # Rotate which client goes first.
    case $((i % 3)) in
      1) order="zephyr curl signed" ;;
      2) order="curl signed zephyr" ;;
      0) order="signed zephyr curl" ;;
    esac
    for client in $order; do
      rm -rf "$runs_dir"/*
      case $client in
        zephyr) read -r wall cpu < <(run_zephyr "$folder" "$runs_dir/z"); z_wall+=("$wall"); z_cpu+=("$cpu") ;;
        signed) read -r wall cpu < <(run_zephyr "$folder" "$runs_dir/s" "$zephyr_signed"); s_wall+=("$wall") ;;
        curl) read -r wall cpu < <(run_curl "$folder" "$runs_dir/c"); c_wall+=("$wall"); c_cpu+=("$cpu") ;;
      esac
      [ -n "$wall" ] || { echo "a $client run failed" >&2; exit 1; }
      printf '   run %d %-6s %6.2f s (processor %5.2f s)\n' "$i" "$client" "$wall" "$cpu"
    done
  done
  zw=$(printf '%s\n' "${z_wall[@]}" | median); cw=$(printf '%s\n' "${c_wall[@]}" | median)
  sw=$(printf '%s\n' "${s_wall[@]}" | median)
  zc=$(printf '%s\n' "${z_cpu[@]}" | median); cc=$(printf '%s\n' "${c_cpu[@]}" | median)
  echo "$name $zw $cw $sw $zc $cc" >>"$work/results.dat"
  results+=("$(awk -v n="$name" -v zw="$zw" -v cw="$cw" -v sw="$sw" -v zc="$zc" -v cc="$cc" 'BEGIN {
    printf "| %-18s | %6.2f | %6.2f | **%4.2f** | %6.2f | %6.2f | %6.2f | %4.2f |", n, zw, cw, zw / cw, zc, cc, sw, sw / cw }')")
done < <(python3 "$root/bench/workloads.py" names)
stop_server

echo
echo "Median of $runs runs each; load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| workload | zephyr-update (s) | curl -K (s) | zephyr/curl | zephyr-update processor (s) | curl processor (s) | zephyr-update signed (s) | signed/curl |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${results[@]}"
echo
echo "Medians in $work/results.dat; plot: gnuplot -e \"data='$work/results.dat'; out='docs/performance.png'\" bench/plot.gp"
