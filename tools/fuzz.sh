#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz, checks that the seed corpus in
# fuzz/corpus is what fuzz/make_corpus.cpp writes, and runs the targets side
# by side, each briefly on a working copy of its seeds, then prints how many
# inputs each ran and how many a second. Any crash, leak, hang (10 s per
# input) or broken check fails the run; the input is left in build-fuzz/artifacts.
#
#   bash tools/fuzz.sh [SECONDS]   seconds per target, 25 when not given
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
bash tools/install-deps.sh cmake make clang-14 libclang-rt-14-dev zlib1g-dev
cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz -j "$(nproc)"

rm -rf build-fuzz/corpus-check
./build-fuzz/make_corpus build-fuzz/corpus-check
diff -r fuzz/corpus build-fuzz/corpus-check

mkdir -p build-fuzz/artifacts
declare -A max_len=([load]=20000 [calibration]=400 [procedure]=40000)
targets=()
for target in load calibration procedure; do
  [ -x "build-fuzz/fuzz_$target" ] && targets+=("$target")
done
# Side by side: a target's time is counted on the clock, so running them
# one after the other would only make the step longer.
echo "== ${targets[*]/#/fuzz_}, side by side for ${seconds}s"
declare -A pids
for target in "${targets[@]}"; do
  work="build-fuzz/work/$target"
  mkdir -p "$work"
  cp fuzz/corpus/"$target"/* "$work"/
  "build-fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]}" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" 2>"build-fuzz/fuzz_$target.log" &
  pids[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  log="build-fuzz/fuzz_$target.log"
  if ! wait "${pids[$target]}"; then
    tail -60 "$log"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz_$target: ${runs:-?} inputs, ${rate:-?} a second"
done
[ $status -eq 0 ] && echo "fuzzing: no finding"
exit $status
