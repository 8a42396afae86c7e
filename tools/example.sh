#!/usr/bin/env bash
# Builds the program and runs its main job on copies of the example spectra
# in a fresh folder, run/example: the background for 2 adsorbers from the
# background without charcoal (BACK0.SPE) and the one measured with charcoal
# (Elements/BACKADS.SPE), written into Comp/BACKADS.SPE, after specinfo's
# preview of it (and its report, run/example/report.html). Then shows the
# result beside its backup.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake g++ make libgtest-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target fonsub specinfo

run="$(pwd)/run/example"
rm -rf "$run"
mkdir -p "$run"
cp -r examples/BACK0.SPE examples/Elements examples/Comp "$run/"

# What fonsub will do, first, without changing a file; with its report.
echo "+ build/specinfo --preview --html $run/report.html $run/BACK0.SPE $run/Elements/BACKADS.SPE $run/Comp/BACKADS.SPE 2"
./build/specinfo --preview --html "$run/report.html" "$run/BACK0.SPE" "$run/Elements/BACKADS.SPE" "$run/Comp/BACKADS.SPE" 2
echo

echo "+ build/fonsub $run/BACK0.SPE $run/Elements/BACKADS.SPE $run/Comp/BACKADS.SPE 2"
./build/fonsub "$run/BACK0.SPE" "$run/Elements/BACKADS.SPE" "$run/Comp/BACKADS.SPE" 2
echo "exit code $?"
echo
./build/specinfo "$run/Comp/BACKADS.SPE" "$run/Comp/BACKADS.BAK"
