#!/usr/bin/env bash
# bench/RESULTS.md: when, where and how the figures in $1 were measured.
set -euo pipefail
version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "?"; }
cat <<MD
# Benchmark results

Written by \`bash bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC').

- Machine: $(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),
  $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) memory, $(. /etc/os-release; echo "$PRETTY_NAME"), no GPU (Xvfb, software rendering).
- WebKitGTK $(version libwebkit2gtk-4.1-0), chromium $(version chromium), Node.js $(node --version), hyperfine $(version hyperfine).
- Build: RelWithDebInfo with \`-DVT_BENCH=ON\` (target \`bench_programs\`).

How each figure is taken:
- Launch: the harness (bench/harness.mjs) notes the monotonic clock just before it spawns a
  candidate. The fixture server (bench/fixture/server.js) logs on the same clock when the
  window's GET arrives and when the page's load event sends its beacon; a preloaded probe
  (bench/load_probe.cpp) logs when a WebKit view finishes loading the start page. Vantorel
  starts the fixture server itself; for the reference (bench/reference.cpp) and chromium the
  server is started beside them, ready before the launch.
- Chromium: \`chromium --no-sandbox --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir=<empty folder> --app=<server page>\`.
- Memory: PSS, RSS and anonymous memory from /proc/<pid>/smaps_rollup, summed over the
  candidate's process tree and the Node server, 1 s after the page's load event. PSS divides
  each shared page among all processes mapping it, so it drops while other programs using
  the same libraries run (other WebKit programs ran on this machine during some rounds);
  the per-round ratios cancel most of that, and anonymous memory is not affected by it.
- Exit: SIGTERM to the candidate until it, its web processes (and for Vantorel, the Node
  server it started) have all ended; polled every 0.5 ms.
- Second launch: \`hyperfine -N --warmup 1 --runs 5 vantorel\` in every round while the window
  shows the server page.
- Idle CPU: CPU time (per-thread schedstat and the process's ticks) and wakeups (context
  switches) of the candidate's own process over 10 s with the server page shown, starting
  21 s after the page's load event (a JavaScriptCore helper thread in the UI process winds
  down for about 20 s after start-up, in the reference as well); web processes are not
  counted. "Main and unnamed threads" are where the program's own code runs; the helper
  threads of GLib and WebKit carry names (PressureMonitor, gmain, ...).
- Guard: \`bench_guard\` (Google Benchmark); allocations counted by a replaced operator new.

$(cat "$1")
MD
