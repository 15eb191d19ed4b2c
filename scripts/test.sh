#!/usr/bin/env bash
# Sets up and runs all tests: installs missing packages, builds, starts Xvfb
# when there is no display, and runs ctest. A second stage builds the unit
# tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and
# runs them again (VT_SKIP_SANITIZE=1 leaves that stage out).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

xvfb_pid=""
display_file=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$display_file" ] && rm -f "$display_file"
  true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a display nobody uses and writes its number once it takes clients.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$display_file" ] || { echo "test.sh: Xvfb did not start a display" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$display_file")"
fi

(cd build && ctest --output-on-failure -j "$(nproc)" "$@")

if [ -z "${VT_SKIP_SANITIZE:-}" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE=ON
  cmake --build build-asan --target unit_tests -j "$(nproc)"
  (cd build-asan && ctest --output-on-failure -j "$(nproc)" -L unit)
fi
