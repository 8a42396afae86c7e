#!/usr/bin/env bash
# Builds the program and runs it. Without example spectra yet, it shows the
# usage box (on Linux a box is printed to standard error).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake g++ make libgtest-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target fonsub
./build/fonsub
