#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# bounded time on a copy of its seed corpus (fuzz/corpus/<target>/).
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Crashes are saved under build-fuzz/fuzz-findings/<target>/; the script fails
# when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${VT_FUZZ_SECONDS:-60}}"
shift || true
all_targets=(url guard runtime_json manifest signature version stamp handover assets)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVT_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]/%/_fuzz}" -j "${VT_FUZZ_BUILD_JOBS:-4}"

failed=()
for t in "${targets[@]}"; do
  work="build-fuzz/fuzz-work/$t"
  findings="build-fuzz/fuzz-findings/$t"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp fuzz/corpus/"$t"/* "$work"/
  echo "== $t: ${seconds}s"
  if ! "build-fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" >"build-fuzz/fuzz-$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "build-fuzz/fuzz-$t.log"
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "build-fuzz/fuzz-$t.log" || true
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/fuzz-findings/)" >&2
  exit 1
fi
echo "fuzzing: no findings in ${targets[*]}"
