#!/usr/bin/env bash
# Builds the program and every test, then runs them all; fails when a test
# fails or none ran.
set -euo pipefail
cd "$(dirname "$0")/.."
# chromium and python3: the test of specinfo's HTML report in a browser.
bash tools/install-deps.sh cmake g++ make zlib1g-dev libgtest-dev python3 chromium
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
