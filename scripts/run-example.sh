#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vantorel on the example server in
# examples/hello. Without a display it starts Vantorel under Xvfb, waits until
# the window shows the server's page, saves a screenshot of the screen and ends
# Vantorel again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target vantorel -j "$(nproc)"

if [ -n "${DISPLAY:-}" ]; then
  exec build/vantorel --vt-dir examples/hello
fi

screenshot="${VT_SCREENSHOT:-$PWD/vantorel-example.png}"
wait_seconds=60
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
[ "${data_home:0:1}" = "/" ] || data_home="$HOME/.local/share"
log="$data_home/com.quellwick.vantorel/server.log"

xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

source scripts/xvfb.sh
start_xvfb || exit 1
echo "No display found: starting Vantorel under Xvfb on $DISPLAY."

# server.log is appended to across runs: only lines after this point count.
seen=0
[ -f "$log" ] && seen=$(wc -l <"$log")

build/vantorel --vt-dir examples/hello &
app_pid=$!

# The first GET of "/" is Vantorel's readiness probe, the second the window's.
gets=0
for _ in $(seq $((wait_seconds * 10))); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    echo "Vantorel ended with status $status before the server page showed." >&2
    [ "$status" -eq 0 ] && echo "(Another Vantorel is running: this launch handed over to it.)" >&2
    exit 1
  fi
  [ -f "$log" ] && gets=$(tail -n +"$((seen + 1))" "$log" | grep -c ' GET /$' || true)
  [ "$gets" -ge 2 ] && break
  sleep 0.1
done
if [ "$gets" -lt 2 ]; then
  echo "The server page did not show within $wait_seconds s; see $log" >&2
  exit 1
fi
sleep 2  # let the page paint
import -window root "$screenshot"
echo "The window shows the server page. Screenshot saved to $screenshot"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "Vantorel ended with status $status."
exit "$status"
