#!/usr/bin/env bash
# Builds the Windows programs (tools/windows.sh) with the helper programs of
# their tests, and the Linux programs to compare with in the test build
# (build, as tools/test.sh makes it; only the programs are built here), then
# runs tests/windows/run-wine-tests.sh: the 32-bit program is examined, the
# 64-bit one runs under wine64 on Xvfb. Its files and wine prefix go to
# build-wine/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake make g++ zlib1g-dev libgtest-dev python3 wine64 xvfb xauth icoutils file

bash tools/russian-locale.sh

bash tools/windows.sh -DFONSUB_WINE_HELPERS=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=ON -DFONSUB_WINE_HELPERS=ON
cmake --build build -j "$(nproc)" --target fonsub specinfo char_upper_table
bash tests/windows/run-wine-tests.sh build-win32 build-win64 build
