#!/usr/bin/env bash
# Builds build-bench (Release, the project's flags, with the benchmarks) and
# measures the program:
#   1. checks that this build writes the recorded result files, byte for byte;
#   2. the micro-benchmarks (loading, copying, Append, Integrate, Normalize,
#      the combination, Save) at 4096, 16384 and 65535 channels;
#   3. the whole procedure on three 65535-channel spectra, both inputs
#      re-binned, timed with hyperfine beside the floor program (the same
#      file work and nothing else) in alternated pairs, each run on fresh
#      copies of the inputs;
#   4. its peak memory (/usr/bin/time -v) and its instruction counts
#      (valgrind --tool=callgrind), with perf when the machine has counters.
# Prints each figure beside its target: the median ratio of the whole run
# to the floor program (at most 1.3), the instructions per input channel of
# the re-binning (at most 65) and the peak memory; no target is a time. A
# ratio below 1 is no figure at all: the program does all the floor
# program's work and more, so the times were noise (see the message). Fails
# when something does not build or run or a result file changed, never on
# a figure.
#
#   tools/bench.sh           the full run (a few minutes)
#   tools/bench.sh --quick   every benchmark once and briefly: what CI runs
#
# Results are kept in build-bench/bench-results.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: tools/bench.sh [--quick]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh cmake g++ make zlib1g-dev libbenchmark-dev hyperfine time valgrind
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DFONSUB_BUILD_BENCHMARKS=ON -DFONSUB_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)" --target fonsub make_inputs fonsub_bench floor

bin="$(pwd)/build-bench"
out="$bin/bench-results"
rm -rf "$out"
mkdir -p "$out"

echo "== The result files of this build"
cmake -DFONSUB="$bin/fonsub" -DMAKE_INPUTS="$bin/make_inputs" -DEXAMPLES="$(pwd)/examples" \
  -DOUT="$out/outputs-check" -P cmake/CheckOutputs.cmake

echo "== Micro-benchmarks"
min_time=0.5
[ "$quick" -eq 1 ] && min_time=0.01
"$bin/benchmarks/fonsub_bench" --benchmark_min_time="$min_time" \
  --benchmark_out="$out/micro.json" --benchmark_out_format=json

# The end-to-end input: three spectra of 65535 channels, each with its own
# straight-line calibration. Every run starts from fresh copies of them.
channels=65535
"$bin/make_inputs" linear "$channels" "$out/input"
run="$out/run"
cat >"$out/fresh-copies.sh" <<EOF
rm -rf '$run'
cp -r '$out/input' '$run'
EOF
args=("$run/BACK0.SPE" "$run/Elements/BACKADS.SPE" "$run/Comp/BACKADS.SPE" 3 2)
input_bytes=$(cat "$out/input/BACK0.SPE" "$out/input/Elements/BACKADS.SPE" "$out/input/Comp/BACKADS.SPE" | wc -c)

echo "== The whole procedure beside the floor program, in pairs"
# Each pair runs both on fresh copies of the inputs, one right after the
# other, the order swapped from pair to pair; the figure is the median of
# the pairs' ratios, which a machine whose load changes from moment to
# moment moves far less than it moves either time.
pairs=40
warmup=3
[ "$quick" -eq 1 ] && pairs=3 && warmup=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$out/pairs.txt"
for ((i = 1 - warmup; i <= pairs; ++i)); do
  first=(-n fonsub "$bin/fonsub ${args[*]}")
  second=(-n floor "$bin/benchmarks/floor ${args[*]}")
  if ((i % 2 == 0)); then
    first=(-n floor "$bin/benchmarks/floor ${args[*]}")
    second=(-n fonsub "$bin/fonsub ${args[*]}")
  fi
  hyperfine -N --runs 1 --style none --prepare "bash $out/fresh-copies.sh" \
    --export-csv "$out/pair.csv" "${first[@]}" "${second[@]}" >/dev/null 2>"$out/pair.log"
  # Columns: command,mean,stddev,median,user,system,min,max (seconds).
  if ((i >= 1)); then
    awk -F, '$1 == "fonsub" { a = $2 } $1 == "floor" { b = $2 } END { print a, b, a / b }' \
      "$out/pair.csv" >>"$out/pairs.txt"
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# The median of a column of pairs.txt.
median() { sort -g -k"$1" "$out/pairs.txt" | awk -v k="$1" '{ v[NR] = $k } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio_median=$(median 3)
fonsub_median=$(median 1)
floor_median=$(median 2)
read -r ratio_q1 ratio_q3 < <(sort -g -k3 "$out/pairs.txt" | awk '{ v[NR] = $3 } END { print v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }')
# The fastest and slowest run of each, in ms.
read -r fonsub_min fonsub_max floor_min floor_max < <(awk 'NR == 1 { a = c = $1; b = d = $2 }
  { a = $1 < a ? $1 : a; c = $1 > c ? $1 : c; b = $2 < b ? $2 : b; d = $2 > d ? $2 : d }
  END { printf "%.2f %.2f %.2f %.2f\n", a * 1e3, c * 1e3, b * 1e3, d * 1e3 }' "$out/pairs.txt")

echo "== Peak memory"
bash "$out/fresh-copies.sh"
/usr/bin/time -v "$bin/fonsub" "${args[@]}" 2>"$out/time-fonsub.txt"
bash "$out/fresh-copies.sh"
/usr/bin/time -v "$bin/benchmarks/floor" "${args[@]}" 2>"$out/time-floor.txt"
rss_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
fonsub_rss=$(rss_kb "$out/time-fonsub.txt")
floor_rss=$(rss_kb "$out/time-floor.txt")

echo "== Instructions (callgrind)"
bash "$out/fresh-copies.sh"
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$bin/fonsub" "${args[@]}" 2>"$out/callgrind.log"
callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" >"$out/callgrind.txt"
# The inclusive count of the first function whose name matches.
inclusive() { awk -v name="$1" 'index($0, name) { gsub(",", "", $1); print $1; exit }' "$out/callgrind.txt"; }
total_ir=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$out/callgrind.txt")
normalize_ir=$(inclusive "TEnorm::Normalize(")
background_ir=$(inclusive "CombineBackground(")
load_ir=$(inclusive "TSpectrum::TSpectrum(char const*)")
save_ir=$(inclusive "TSpectrum::Save(")
for figure in normalize_ir background_ir load_ir save_ir; do
  [ -n "${!figure}" ] || echo "callgrind lists no function for $figure: its figure below is missing (renamed?)"
done
# The combination itself: what CombineBackground does besides re-binning and
# saving (its loop may be inlined into it).
combine_ir=$((background_ir - normalize_ir - save_ir))
grep -m 25 -A 24 "file:function" "$out/callgrind.txt" | tail -n +3

perf_probe=$(perf stat -e instructions true 2>&1 || true)
if [ -n "$perf_probe" ] && ! grep -q "not supported" <<<"$perf_probe" && grep -q instructions <<<"$perf_probe"; then
  echo "== perf stat"
  bash "$out/fresh-copies.sh"
  perf stat -e instructions,cycles "$bin/fonsub" "${args[@]}" 2>&1 | tee "$out/perf.txt"
else
  echo "== perf stat: no hardware counters on this machine; callgrind's counts stand"
fi

# ns per channel of Normalize/linear/65535, from the micro-benchmarks.
normalize_ns=$(awk -v name="BM_Normalize/linear/$channels" '
  index($0, "\"name\": \"" name "\"") { found = 1 }
  found && /"time_per_channel"/ { gsub(/[^0-9.e+-]/, "", $2); printf "%.2f", $2 * 1e9; exit }' "$out/micro.json")

echo
echo "== Figures ($( [ "$quick" -eq 1 ] && echo "quick run: $pairs pairs, the ratio is rough" || echo "full run"))"
awk -v ratio="$ratio_median" -v q1="$ratio_q1" -v q3="$ratio_q3" -v pairs="$pairs" \
  -v fd="$fonsub_median" -v ld="$floor_median" -v load0="$load_before" -v load1="$load_after" \
  -v fmin="$fonsub_min" -v fmax="$fonsub_max" -v lmin="$floor_min" -v lmax="$floor_max" \
  -v cores="$(nproc)" -v rss="$fonsub_rss" -v frss="$floor_rss" -v bytes="$input_bytes" -v n="$channels" \
  -v nns="$normalize_ns" -v total="$total_ir" -v norm="$normalize_ir" -v comb="$combine_ir" \
  -v load="$load_ir" -v save="$save_ir" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  BEGIN {
    per = norm / (2 * n)
    printf "whole run beside the floor program (%d-channel inputs, fresh copies, %d alternated pairs):\n", n, pairs
    if (ratio >= 1) {
      printf "  ratio, median of the pairs: %.3f (target <= 1.3): %s; middle half of the pairs %.3f .. %.3f\n", ratio, verdict(ratio <= 1.3), q1, q3
    } else {
      printf "  ratio, median of the pairs: %.3f, below 1: the measurement is broken, not a result (middle half of the pairs %.3f .. %.3f)\n", ratio, q1, q3
      print  "  The program does all the file work of the floor program and more, so it cannot take less time:"
      printf "  the times are noise. A run took fonsub %.2f .. %.2f ms, floor %.2f .. %.2f ms: the flush to the\n", fmin, fmax, lmin, lmax
      print  "  disk and the waits for a core vary far more than the work of the program itself adds."
      print  "  Judge by a full run on a quiet machine."
    }
    printf "  medians: fonsub %.2f ms, floor %.2f ms; load average %s before, %s after, on %d cores\n", fd * 1e3, ld * 1e3, load0, load1, cores
    printf "re-binning a %d-channel spectrum, straight-line calibration (callgrind on fonsub, 2 re-binnings: %d):\n", n, norm
    printf "  %.1f instructions per input channel (target <= 65): %s\n", per, verdict(per <= 65)
    printf "  %.2f ns per channel in the micro-benchmark BM_Normalize/linear/%d (no target: it moves with the load)\n", nns, n
    limit = (2 * bytes + 2 * 1048576) / 1024
    printf "peak memory (/usr/bin/time -v): %d KiB; floor %d KiB; limit 2 x %d input bytes + 2 MiB = %.0f KiB: %s\n", rss, frss, bytes, limit, verdict(rss <= limit)
    printf "instructions (callgrind) of the whole run: %d; loading %d, re-binning %d, combination %d (%.1f per channel), save %d\n", total, load, norm, comb, comb / n, save
  }'
