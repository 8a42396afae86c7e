#!/usr/bin/env bash
# Builds the program and specinfo (no tests) into build-example and runs the
# program's main job on copies of the example spectra in a fresh folder,
# run/example: the background for a sample on 1 adsorber, from the background
# without charcoal (BACK0.SPE) and the one measured with 2 adsorbers
# (Elements/BACKADS.SPE, whose "Параметр 1" holds the 2), written into
# Comp/BACKADS.SPE, whose calibration and time the result takes. With 1
# adsorber against 2 both inputs count: half of the charcoal's part is kept.
# specinfo's preview comes first: what the run will do, and its report
# (run/example/report.html), without changing a file. Then tells what the
# run did: its factors, the channels and totals before
# and after, and where the previous result went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake g++ make zlib1g-dev

build=build-example
mkdir -p "$build"
echo "Building $build/fonsub and $build/specinfo (log: $build/build.log)"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target fonsub specinfo; } >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  exit 1
fi

run=run/example
rm -rf "$run"
mkdir -p "$run"
cp -r examples/BACK0.SPE examples/Elements examples/Comp "$run/"
back0=$run/BACK0.SPE elem=$run/Elements/BACKADS.SPE comp=$run/Comp/BACKADS.SPE backup=$run/Comp/BACKADS.BAK
nAdsSample=1

echo "+ $build/specinfo --preview --html $run/report.html $back0 $elem $comp $nAdsSample"
"$build/specinfo" --preview --html "$run/report.html" "$back0" "$elem" "$comp" "$nAdsSample"
echo
echo "+ $build/fonsub $back0 $elem $comp $nAdsSample"
status=0
"$build/fonsub" "$back0" "$elem" "$comp" "$nAdsSample" 2>"$run/boxes.txt" || status=$?

# One field of specinfo's description of a spectrum file: its first word.
field() { "$build/specinfo" --lang en "$1" | awk -v key="$2" 'index($0, "  " key " ") == 1 {
  sub("^  " key " +", ""); print $1; exit }'; }
# The last word of the energy range: where the spectrum ends, in keV.
upper() { "$build/specinfo" --lang en "$1" | awk '/^  energies / { print $(NF - 1); exit }'; }
# "Параметр 1": the f32 at offset 431 of the header, truncated toward zero.
param1() { od -An -t f4 -j 431 -N 4 "$1" | awk '{ print int($1) }'; }
same() { cmp -s "$1" "$2" && echo "unchanged" || echo "CHANGED"; }

echo
echo "== What the run did"
if [ -s "$run/boxes.txt" ]; then
  echo "exit code $status; message boxes (caption, then text):"
  cat "$run/boxes.txt"
  exit 1
fi
echo "exit code $status and no message box: a run that succeeds says nothing."
if [ ! -f "$backup" ]; then
  echo "but $comp has no backup $backup: it was not rewritten"
  exit 1
fi
nAdsBgd=$(param1 "$elem")
echo "nAdsSample = $nAdsSample; nAdsBgd = $nAdsBgd, from \"Параметр 1\" of Elements/BACKADS.SPE (no 5th argument)"
echo
t1=$(field "$back0" "acq. time") t2=$(field "$elem" "acq. time") t3=$(field "$backup" "acq. time")
T1=$(field "$back0" total) T2=$(field "$elem" total)
printf '%-46s %8s %8s %12s\n' "" channels "time, s" total
row() { printf '%-46s %8s %8s %12s\n' "$1" "$(field "$2" channels)" "$(field "$2" "acq. time")" "$(field "$2" total)"; }
row "Back0       BACK0.SPE, $(same examples/BACK0.SPE "$back0")" "$back0"
row "BackAdsElem Elements/BACKADS.SPE, $(same examples/Elements/BACKADS.SPE "$elem")" "$elem"
row "BackAdsComp before, now in Comp/BACKADS.BAK" "$backup"
row "the result  Comp/BACKADS.SPE" "$comp"
echo
awk -v t1="$t1" -v t2="$t2" -v t3="$t3" -v n="$nAdsSample" -v m="$nAdsBgd" -v T1="$T1" -v T2="$T2" \
  -v total="$(field "$comp" total)" 'BEGIN {
  k2 = t2 / t1; k3 = t3 / t2; r = n / m
  printf "k2 = t2 / t1 = %g / %g = %g   (Back0 brought to the time of BackAdsElem)\n", t2, t1, k2
  printf "k3 = t3 / t2 = %g / %g = %g   (then to the time of BackAdsComp)\n", t3, t2, k3
  printf "r  = nAdsSample / nAdsBgd = %d / %d = %g   (the charcoal part, from nAdsBgd to nAdsSample adsorbers)\n", n, m, r
  print  "each channel: k3 * (k2 * x1 + (x2 - k2 * x1) * r), x1 and x2 from Back0 and BackAdsElem"
  printf "the same on the totals: %g * (%g + (%g - %g) * %g) = %.2f; the result holds %s\n",
    k3, k2 * T1, T2, k2 * T1, r, k3 * (k2 * T1 + (T2 - k2 * T1) * r), total
}'
echo "The result has $(field "$comp" channels) channels where BackAdsComp had $(field "$backup" channels):" \
  "it ends at $(upper "$comp") keV,"
echo "where the re-binned inputs end; BackAdsComp's channels reached $(upper "$backup") keV."
echo "The previous content of Comp/BACKADS.SPE is in Comp/BACKADS.BAK," \
  "$(cmp -s examples/Comp/BACKADS.SPE "$backup" && echo "byte for byte" || echo "BUT NOT BYTE FOR BYTE")."
echo "More: $build/specinfo $comp  (--csv for every channel)"
