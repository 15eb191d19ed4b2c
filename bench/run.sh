#!/usr/bin/env bash
# Benchmarks: Vantorel beside the least WebKitGTK program and Debian's
# chromium --app, in interleaved rounds on one machine; the guard's decision
# with Google Benchmark. Prints the figures and writes bench/RESULTS.md.
# Never part of the tests. Runs on the caller's DISPLAY when one is set, else on
# an Xvfb of its own. Settings (environment): ROUNDS=15 WARMUP=1
# IDLE_SECONDS=10 SETTLE_MS=1000 HANDOVERS=5
# CANDIDATES=vantorel,reference-nocomp,reference,chromium (also vantorel-nocomp;
# -nocomp: WebKit without accelerated compositing; Vantorel is judged against the
# reference with its own setting on this machine: -nocomp without a GPU render node)
# BASE_VANTOREL_BIN=<another build's vantorel> adds the candidate vantorel-base
# COLD_ROUNDS=3 (rounds with the page cache dropped before each launch; needs root)
# IDLE=vantorel,reference-nocomp IDLE_EVERY=1 (idle CPU in every n-th round)
# IDLE_SETTLE_MS=20000 (wait before the idle window). VT_BENCH_REV=<commit> measures a clean export of
# that commit instead of the working tree. VT_BENCH_BUILD=<folder> (default
# build-bench); `--measure` skips installing and building and measures what is
# built there (run it as root inside `unshare --mount` with its own /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VT_BENCH_BUILD:-build-bench}

if [ "${1:-}" != "--measure" ]; then
  bash scripts/install-deps.sh
  extra=()
  for p in hyperfine chromium libbenchmark-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || extra+=("$p")
  done
  if [ ${#extra[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing: ${extra[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${extra[@]}"
  fi
  src=.
  if [ -n "${VT_BENCH_REV:-}" ]; then
    src="$build/src"
    rm -rf "$src" && mkdir -p "$src"
    git archive "$VT_BENCH_REV" | tar -x -C "$src"
    echo "measuring $(git rev-parse --short "$VT_BENCH_REV") (clean export)"
  fi
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_programs
  # A private /tmp keeps the single-instance socket apart from any other
  # Vantorel on this machine.
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    exec unshare --mount bash -c 'mount -t tmpfs tmpfs /tmp && exec bash "$0" --measure' "$PWD/bench/run.sh"
  fi
  echo "not root: measuring with the shared /tmp; close other Vantorel windows first"
fi

out="$build/bench"
mkdir -p "$out"

# The caller's display when one is given; else one of our own, so no one
# else's windows share it.
if [ -n "${DISPLAY:-}" ]; then
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "bench: the display $DISPLAY does not answer" >&2
    exit 1
  fi
  echo "measuring on the caller's display $DISPLAY"
else
  display=":$((400 + RANDOM % 400))"
  # -noreset: a server resetting after its last client left refuses a program starting then.
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  export DISPLAY=$display VT_BENCH_OWN_DISPLAY=1
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

"$build/bench_guard" --benchmark_min_time=0.2 --benchmark_out="$out/guard.json" \
  --benchmark_out_format=json >&2

VANTOREL_BIN="$PWD/$build/vantorel" REFERENCE_BIN="$PWD/$build/bench_reference" \
  LOAD_PROBE="$PWD/$build/libbench_load_probe.so" FLOOR_BIN="$PWD/$build/bench_exec_floor" \
  GUARD_JSON="$out/guard.json" \
  OUT_MD="$out/results.md" OUT_JSON="$out/rounds.json" node bench/harness.mjs >/dev/null

bash bench/write_results.sh "$out/results.md" > bench/RESULTS.md
cat bench/RESULTS.md
