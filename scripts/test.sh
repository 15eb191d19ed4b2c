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

source scripts/xvfb.sh
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb || exit 1
fi

# Each test runs once: a failure is a failure.
(cd build && ctest --output-on-failure -j "$(nproc)" "$@")

if [ -z "${VT_SKIP_SANITIZE:-}" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE=ON
  cmake --build build-asan --target unit_tests -j "$(nproc)"
  (cd build-asan && ctest --output-on-failure -j "$(nproc)" -L unit)
fi
