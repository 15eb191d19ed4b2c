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
- Judged against: Vantorel turns WebKit's compositing off when the machine has no GPU render
  node (WebKit's variable \`WEBKIT_DISABLE_COMPOSITING_MODE=1\`, unless the user set it), so its
  goals are judged against the bare program started with the same variable
  (\`reference-nocomp\` on a machine without one, \`reference\` with one); the other reference
  stays as an extra row. Where a goal adds an allowance, the plain ratio stands beside it.
- Launch: the harness (bench/harness.mjs) notes the monotonic clock just before it spawns a
  candidate. A preloaded probe (bench/load_probe.cpp) logs on the same clock when the WebKit
  program enters main, when GTK's set-up returns, when the web view's window is mapped
  (shown), when the program spawns Node, and when a web view finishes loading the start page.
  The fixture server (bench/fixture/server.js) logs the readiness probe's GET, the window's
  GET and the page's load event (its beacon). Vantorel starts the fixture server itself; for
  the reference (bench/reference.cpp) and chromium the server is started beside them, ready
  before the launch. Vantorel's figures include its launcher, which executes the window
  program.
- Chromium: \`chromium --no-sandbox --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir=<profile> --app=<server page>\`,
  with one profile made by a launch before the rounds and kept for every launch after it, as
  a user's would be (an empty profile on each launch slows chromium down).
- Memory, 1 s after the page's load event, over the candidate's process tree and the Node
  server: the footprint counts each physical page mapped by any of these processes once
  (frame numbers from /proc/<pid>/pagemap, read as root, for every mapping with resident
  pages); anonymous memory comes from /proc/<pid>/smaps_rollup. These two are judged. PSS
  (and RSS) are shown only as columns: PSS divides shared pages among all processes mapping
  them, so it moves with whatever else runs on the machine.
- Cold start: a few more interleaved rounds with \`sync\` and \`echo 3 >
  /proc/sys/vm/drop_caches\` just before each launch (root only; the report says so when it
  cannot be done).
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
- Rounds: every candidate once per round, in an order drawn at random for each round. Goals
  are judged on the median of the per-round figures (a ratio or a difference to the judged
  reference in the same round); beside each median stands its 95% percentile bootstrap
  interval (10,000 resamples of the rounds, fixed seed). A goal counts as met only when the
  upper end of that interval meets it too; where only the median does, the report says
  "not shown".
- Load: the load average before and after the rounds is in the first line below; a busy
  machine widens the intervals.
- Guard: \`bench_guard\` (Google Benchmark), both the decision on a parsed URL and what the
  navigation hook runs (parse, then decide); allocations counted by a replaced operator new.

$(cat "$1")
MD
